#include "screens/common/ZDPickerPanel.h"

#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"

namespace zd {

ZDPickerPanel::ZDPickerPanel() {
    setContentSizeForViewInPopover(CGSizeMake(kWidth, kHeight));
    pickerView_ = make<UIPickerView>(CGRectMake(0, 40, kWidth, 215));
    pickerView_->setShowsSelectionIndicator(true);
}

void ZDPickerPanel::buildPanel(const std::string& title, bool withCancel) {
    const Ref<UIView>& panel = view();
    panel->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    // The white title needs the dark ground of a popover or a black sheet
    // wherever the panel is shown.
    panel->setBackgroundColor(UIColor::colorWithWhite(0.15, 1));
    titleLabel_ = make<UILabel>(CGRectMake(5, 5, kWidth, 30));
    titleLabel_->setTextAlignment(UITextAlignment::Center);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(16));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setText(title);
    panel->addSubview(titleLabel_);

    // Momentary one-segment controls: a tap reports, nothing stays selected.
    auto control = [&](const char* text, CGRect frame, Ref<UIColor> tint, void (ZDPickerPanel::*action)()) {
        auto segmented = make<UISegmentedControl>(std::vector<std::string>{localizedString(text)});
        segmented->setMomentary(true);
        segmented->setFrame(frame);
        segmented->setSegmentedControlStyle(UISegmentedControlStyleBar);
        segmented->setTintColor(tint);
        segmented->addTarget(UIAction(self<ZDPickerPanel>(), action), UIControlEventValueChanged);
        panel->addSubview(segmented);
        return segmented;
    };
    doneControl_ = control("Done", CGRectMake(270, 5, 50, 30), UIColor::blueColor(), &ZDPickerPanel::donePicker);
    if (withCancel)
        cancelControl_ =
            control("Cancel", CGRectMake(10, 5, 50, 30), UIColor::blackColor(), &ZDPickerPanel::cancelPicker);
    panel->addSubview(pickerView_);
}

bool ZDPickerPanel::handleEscape() {
    if (!cancelControl_) return UIViewController::handleEscape();
    cancelPicker();
    return true;
}

} // namespace zd
