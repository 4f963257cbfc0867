#include "lattice/popups/LTActionSheetController.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "platform/ui/UIWindow.h"

namespace zd {

LTActionSheetController::LTActionSheetController(std::optional<std::string> title,
                                                 Weak<LTActionSheetControllerDelegate> delegate)
    : title_(std::move(title)), delegate_(std::move(delegate)) {}

LTActionSheetController::~LTActionSheetController() = default;

void LTActionSheetController::loadView() {
    Ref<LTActionSheet> sheet = make<LTActionSheet>();
    sheet->setDelegate(weakSelf<LTActionSheetController>());
    if (title_) sheet->setTitle(*title_);
    setView(sheet);
}

Ref<LTActionSheet> LTActionSheetController::actionSheet() {
    return std::static_pointer_cast<LTActionSheet>(view());
}

long LTActionSheetController::addButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
    const long index = actionSheet()->addButtonWithTitle(title);
    URLs_.setURLAtIndex(index, std::move(URL));
    return index;
}

long LTActionSheetController::addCancelButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
    const long index = addButtonWithTitleURL(title, std::move(URL));
    actionSheet()->setCancelButtonIndex(index);
    return index;
}

long LTActionSheetController::addDestructiveButtonWithTitleURL(const std::string& title,
                                                               std::optional<std::string> URL) {
    const long index = addButtonWithTitleURL(title, std::move(URL));
    actionSheet()->setDestructiveButtonIndex(index);
    return index;
}

void LTActionSheetController::showInView(const Ref<UIView>& view, bool animated) {
    viewWillAppear(animated);
    Ref<LTActionSheet> sheet = actionSheet();
    sheet->setPopupViewController(self<LTActionSheetController>());
    Ref<UIView> window = view ? view->window() : nullptr;
    sheet->showInView(window ? window : view);
    viewDidAppear(animated);
}

void LTActionSheetController::dismissPopupViewControllerAnimated(bool animated) {
    Ref<LTActionSheetController> keep = self<LTActionSheetController>();
    viewWillDisappear(animated);
    Ref<LTActionSheet> sheet = actionSheet();
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), animated);
    viewDidDisappear(animated);
}

void LTActionSheetController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    if (auto delegate = delegate_.lock()) delegate->actionSheetClickedButtonAtIndex(sheet, index);
}
void LTActionSheetController::actionSheetCancel(UIActionSheet& sheet) {
    if (auto delegate = delegate_.lock()) delegate->actionSheetCancel(sheet);
}
void LTActionSheetController::willPresentActionSheet(UIActionSheet& sheet) {
    if (auto delegate = delegate_.lock()) delegate->willPresentActionSheet(sheet);
}
void LTActionSheetController::didPresentActionSheet(UIActionSheet& sheet) {
    if (auto delegate = delegate_.lock()) delegate->didPresentActionSheet(sheet);
}
void LTActionSheetController::actionSheetWillDismissWithButtonIndex(UIActionSheet& sheet, long index) {
    if (auto delegate = delegate_.lock()) delegate->actionSheetWillDismissWithButtonIndex(sheet, index);
}

void LTActionSheetController::actionSheetDidDismissWithButtonIndex(UIActionSheet& sheet, long index) {
    Ref<LTActionSheetController> keep = self<LTActionSheetController>();
    const std::optional<std::string> URL = buttonURLAtIndex(index);
    bool mayOpen = true;
    if (auto delegate = delegate_.lock())
        if (auto answer = delegate->actionSheetControllerDidDismissWithButtonIndexURL(*this, index, URL)) mayOpen = *answer;
    if (URL && mayOpen) LTOpenURL(*URL);
    if (auto delegate = delegate_.lock()) delegate->actionSheetDidDismissWithButtonIndex(sheet, index);
}

} // namespace zd
