/*
 * Builds the panel as its view loads, so the prefix-required flag must be set before then; reports
 * to the delegate only while it lives.
 */
#include "screens/common/ZDPrefixPickerController.h"

#include "platform/foundation/Locale.h"

namespace zd {

void ZDPrefixPickerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    buildPanel(localizedString("Choose a Thread Prefix"), !prefixRequired_);
}

void ZDPrefixPickerController::finished(bool cancelled) {
    if (auto delegate = delegate_.lock()) delegate->prefixDone(cancelled);
}

} // namespace zd
