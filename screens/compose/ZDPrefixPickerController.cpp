/*
 * Lays out a 325 by 270 point panel, a 44-point toolbar above a 216-point picker, and reports how
 * the person leaves it. The picker view is made in the constructor, before loadView, so its owner
 * can reach it through pickerView() and wire it up before anything is shown. Both buttons end in
 * the same delegate call and differ only in the flag they pass.
 */
#include "screens/compose/ZDPrefixPickerController.h"

#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"

namespace zd {

ZDPrefixPickerController::ZDPrefixPickerController() {
    setContentSizeForViewInPopover(CGSizeMake(325, 270));
    pickerView_ = make<UIPickerView>(CGRectMake(0, 44, 325, 216));
    pickerView_->setShowsSelectionIndicator(true);
}

void ZDPrefixPickerController::loadView() {
    auto view = make<UIView>(CGRectMake(0, 0, 325, 270));
    view->setBackgroundColor(UIColor::whiteColor());
    auto bar = make<UIToolbar>(CGRectMake(0, 0, 325, 44));
    std::vector<Ref<UIBarButtonItem>> items;
    Ref<ZDPrefixPickerController> me = self<ZDPrefixPickerController>();
    // Read once, while the bar is built, so setPrefixRequired has to come before the view loads.
    if (!prefixRequired_)
        items.push_back(make<UIBarButtonItem>(localizedString("Cancel"), UIBarButtonItemStyleBordered,
                                              UIAction(me, &ZDPrefixPickerController::cancel)));
    items.push_back(make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace));
    items.push_back(make<UIBarButtonItem>(localizedString("Done"), UIBarButtonItemStyleDone,
                                          UIAction(me, &ZDPrefixPickerController::done)));
    bar->setItems(std::move(items));
    view->addSubview(bar);
    view->addSubview(pickerView_);
    setView(view);
}

void ZDPrefixPickerController::done() {
    // The delegate is held weakly: if it has gone, the tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->prefixDone(false);
}

void ZDPrefixPickerController::cancel() {
    if (auto delegate = delegate_.lock()) delegate->prefixDone(true);
}

} // namespace zd
