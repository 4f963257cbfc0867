#include "lattice/popups/LTAlertViewController.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"

namespace zd {

LTAlertViewController::LTAlertViewController(std::optional<std::string> title, std::optional<std::string> message,
                                             Weak<LTAlertViewControllerDelegate> delegate)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {}

LTAlertViewController::~LTAlertViewController() {
    if (isViewLoaded()) std::static_pointer_cast<LTAlertView>(view())->setDelegate({});
}

void LTAlertViewController::loadView() {
    Ref<LTAlertView> alert = make<LTAlertView>();
    alert->setDelegate(weakSelf<LTAlertViewController>());
    if (title_) alert->setTitle(*title_);
    if (message_) alert->setMessage(*message_);
    setView(alert);
}

Ref<LTAlertView> LTAlertViewController::alertView() { return std::static_pointer_cast<LTAlertView>(view()); }

long LTAlertViewController::addButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
    const long index = alertView()->addButtonWithTitle(title);
    URLs_.setURLAtIndex(index, std::move(URL));
    return index;
}

long LTAlertViewController::addCancelButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
    const long index = addButtonWithTitleURL(title, std::move(URL));
    alertView()->setCancelButtonIndex(index);
    return index;
}

void LTAlertViewController::showInView(const Ref<UIView>&, bool animated) {
    viewWillAppear(animated);
    Ref<LTAlertView> alert = alertView();
    alert->setPopupViewController(self<LTAlertViewController>());
    alert->show();
    viewDidAppear(animated);
}

void LTAlertViewController::dismissPopupViewControllerAnimated(bool animated) {
    Ref<LTAlertViewController> keep = self<LTAlertViewController>();
    viewWillDisappear(animated);
    Ref<LTAlertView> alert = alertView();
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), animated);
    viewDidDisappear(animated);
}

void LTAlertViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long index) {
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(alert, index);
}
void LTAlertViewController::alertViewCancel(UIAlertView& alert) {
    if (auto delegate = delegate_.lock()) delegate->alertViewCancel(alert);
}
void LTAlertViewController::willPresentAlertView(UIAlertView& alert) {
    if (auto delegate = delegate_.lock()) delegate->willPresentAlertView(alert);
}
void LTAlertViewController::didPresentAlertView(UIAlertView& alert) {
    if (auto delegate = delegate_.lock()) delegate->didPresentAlertView(alert);
}
void LTAlertViewController::alertViewWillDismissWithButtonIndex(UIAlertView& alert, long index) {
    if (auto delegate = delegate_.lock()) delegate->alertViewWillDismissWithButtonIndex(alert, index);
}

void LTAlertViewController::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long index) {
    Ref<LTAlertViewController> keep = self<LTAlertViewController>();
    const std::optional<std::string> URL = buttonURLAtIndex(index);
    bool mayOpen = true;
    if (auto delegate = delegate_.lock())
        if (auto answer = delegate->alertViewControllerDidDismissWithButtonIndexURL(*this, index, URL)) mayOpen = *answer;
    if (URL && mayOpen) LTOpenURL(*URL);
    if (auto delegate = delegate_.lock()) delegate->alertViewDidDismissWithButtonIndex(alert, index);
}

} // namespace zd
