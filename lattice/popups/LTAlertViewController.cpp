/*
 * Wraps a platform alert the way a popup is shown: the alert is built when its view is first
 * needed, given a strong reference to this controller, then shown. Its events come back here and
 * go on to a weakly held delegate. On dismissal the button's address is dealt with first and the
 * plain event forwarded last.
 */
#include "lattice/popups/LTAlertViewController.h"

namespace zd {

LTAlertViewController::LTAlertViewController(std::optional<std::string> title, std::optional<std::string> message,
                                             Weak<LTAlertViewControllerDelegate> delegate)
    : LTButtonPopupController(std::move(delegate)), title_(std::move(title)), message_(std::move(message)) {}

LTAlertViewController::~LTAlertViewController() {
    // Checks isViewLoaded first, since view() would otherwise build an alert just to clear its
    // delegate.
    if (isViewLoaded()) std::static_pointer_cast<LTAlertView>(view())->setDelegate({});
}

void LTAlertViewController::loadView() {
    Ref<LTAlertView> alert = make<LTAlertView>();
    alert->setDelegate(weakSelf<LTAlertViewController>());
    // An absent title or message leaves the alert's own value alone, while an empty string is
    // still set.
    if (title_) alert->setTitle(*title_);
    if (message_) alert->setMessage(*message_);
    setView(alert);
}

void LTAlertViewController::showInView(const Ref<UIView>&, bool animated) {
    viewWillAppear(animated);
    Ref<LTAlertView> alert = alertView();
    // Must precede show(), so the alert already holds the controller when the caller lets go.
    alert->setPopupViewController(self<LTAlertViewController>());
    alert->show();
    viewDidAppear(animated);
}

void LTAlertViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long index) {
    if (auto target = delegate().lock()) target->alertViewClickedButtonAtIndex(alert, index);
}
void LTAlertViewController::alertViewCancel(UIAlertView& alert) {
    if (auto target = delegate().lock()) target->alertViewCancel(alert);
}
void LTAlertViewController::willPresentAlertView(UIAlertView& alert) {
    if (auto target = delegate().lock()) target->willPresentAlertView(alert);
}
void LTAlertViewController::didPresentAlertView(UIAlertView& alert) {
    if (auto target = delegate().lock()) target->didPresentAlertView(alert);
}
void LTAlertViewController::alertViewWillDismissWithButtonIndex(UIAlertView& alert, long index) {
    if (auto target = delegate().lock()) target->alertViewWillDismissWithButtonIndex(alert, index);
}

void LTAlertViewController::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long index) {
    Ref<LTAlertViewController> keep = self<LTAlertViewController>();
    openURLOfButton(index, [&](LTAlertViewControllerDelegate& asked, const std::optional<std::string>& URL) {
        return asked.alertViewControllerDidDismissWithButtonIndexURL(*this, index, URL);
    });
    // Locked afresh, because the delegate may have gone while the address was being opened.
    if (auto target = delegate().lock()) target->alertViewDidDismissWithButtonIndex(alert, index);
}

} // namespace zd
