#include "core/addon/AddonReply.h"

#include "core/codecs/JSONAdditions.h"
#include "core/state/DataManager.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

AddonReply AddonReply::parse(std::string_view text) {
    std::optional<Value> value = JSONValue(text);
    return AddonReply(value && value->isDictionary() ? std::move(*value) : Value());
}

AddonReply AddonReply::parse(const NKHTTPRequest& request) {
    std::optional<std::string> text = request.responseString();
    return text ? parse(*text) : AddonReply(Value());
}

Value AddonReply::counts() const {
    Dictionary counts;
    for (const char* key : {"pm_notices", "sub_notices"})
        if (const Value* count = envelope_.dictionary().find(key)) counts.set(key, *count);
    return counts;
}

void AddonReply::passOnSharedKeys() const {
    if (const Value* ads = envelope_.dictionary().find("ads"))
        DataManager::sharedDataManager()->setShowAds(ads->integerValue());
    NotificationCenter::defaultCenter().post(SetCountsNotification, nullptr, counts());
}

void showErrorAlert(const std::string& message) {
    make<UIAlertView>(localizedString("Error"), message, Weak<UIAlertViewDelegate>(), localizedString("OK"))->show();
}

} // namespace zd
