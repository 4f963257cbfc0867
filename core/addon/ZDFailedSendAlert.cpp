/*
 * Keeps one failed request between its alert and the person's answer, and turns a Retry tap into a
 * copy for the caller to start; answer() empties the slot, so a second call returns null.
 */
#include "core/addon/ZDFailedSendAlert.h"

#include "platform/foundation/Locale.h"

namespace zd {

namespace {
constexpr long RetryButtonIndex = 1;
}

void ZDFailedSendAlert::show(ZDFormDataRequest& failed, Weak<UIAlertViewDelegate> delegate) {
    failed_ = std::static_pointer_cast<ZDFormDataRequest>(failed.shared_from_this());
    auto alert = make<UIAlertView>(localizedString("Error"), ZDFormDataRequest::failureMessage(failed),
                                   std::move(delegate), localizedString("OK"),
                                   std::vector<std::string>{localizedString("Retry")});
    alert->setTag(tag_);
    alert->show();
}

Ref<ZDFormDataRequest> ZDFailedSendAlert::answer(long buttonIndex) {
    Ref<ZDFormDataRequest> failed = std::move(failed_);
    failed_ = nullptr;
    if (buttonIndex != RetryButtonIndex || !failed) return nullptr;
    auto again = std::static_pointer_cast<ZDFormDataRequest>(failed->copy());
    // copy() carries the old errorCount over, and a fresh send must start from zero.
    again->setErrorCount(0);
    return again;
}

} // namespace zd
