/*
 * Builds a sheet on first use of its view, shows it and passes the sheet's events on to a weakly
 * held delegate. Showing hands the sheet a strong reference to this controller, which the sheet
 * drops after leaving its superview. The dismissal event also asks the delegate about the button's
 * address and may open it before the event is forwarded.
 */
#include "lattice/popups/LTActionSheetController.h"

#include "platform/ui/UIWindow.h"

namespace zd {

LTActionSheetController::LTActionSheetController(std::optional<std::string> title,
                                                 Weak<LTActionSheetControllerDelegate> delegate)
    : LTButtonPopupController(std::move(delegate)), title_(std::move(title)) {}

LTActionSheetController::~LTActionSheetController() = default;

void LTActionSheetController::loadView() {
    Ref<LTActionSheet> sheet = make<LTActionSheet>();
    // Only a weak link, because the sheet belongs to this controller and also holds it while
    // shown.
    sheet->setDelegate(weakSelf<LTActionSheetController>());
    if (title_) sheet->setTitle(*title_);
    setView(sheet);
}

long LTActionSheetController::addDestructiveButtonWithTitleURL(const std::string& title,
                                                               std::optional<std::string> URL) {
    const long index = addButtonWithTitleURL(title, std::move(URL));
    // The index exists only once the button is added; the same index keys its address in the base
    // class.
    actionSheet()->setDestructiveButtonIndex(index);
    return index;
}

void LTActionSheetController::showInView(const Ref<UIView>& view, bool animated) {
    viewWillAppear(animated);
    Ref<LTActionSheet> sheet = actionSheet();
    sheet->setPopupViewController(self<LTActionSheetController>());
    // A view outside a window has none to give, so the sheet is then shown in the view itself.
    Ref<UIView> window = view ? view->window() : nullptr;
    sheet->showInView(window ? window : view);
    viewDidAppear(animated);
}

void LTActionSheetController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    if (auto target = delegate().lock()) target->actionSheetClickedButtonAtIndex(sheet, index);
}
void LTActionSheetController::actionSheetCancel(UIActionSheet& sheet) {
    if (auto target = delegate().lock()) target->actionSheetCancel(sheet);
}
void LTActionSheetController::willPresentActionSheet(UIActionSheet& sheet) {
    if (auto target = delegate().lock()) target->willPresentActionSheet(sheet);
}
void LTActionSheetController::didPresentActionSheet(UIActionSheet& sheet) {
    if (auto target = delegate().lock()) target->didPresentActionSheet(sheet);
}
void LTActionSheetController::actionSheetWillDismissWithButtonIndex(UIActionSheet& sheet, long index) {
    if (auto target = delegate().lock()) target->actionSheetWillDismissWithButtonIndex(sheet, index);
}

void LTActionSheetController::actionSheetDidDismissWithButtonIndex(UIActionSheet& sheet, long index) {
    // The delegate or the opened address may drop the last other reference, and this object is
    // still used below.
    Ref<LTActionSheetController> keep = self<LTActionSheetController>();
    openURLOfButton(index, [&](LTActionSheetControllerDelegate& asked, const std::optional<std::string>& URL) {
        return asked.actionSheetControllerDidDismissWithButtonIndexURL(*this, index, URL);
    });
    if (auto target = delegate().lock()) target->actionSheetDidDismissWithButtonIndex(sheet, index);
}

} // namespace zd
