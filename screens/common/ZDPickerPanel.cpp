#include "screens/common/ZDPickerPanel.h"

#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"

#include <algorithm>
#include <functional>

namespace zd {

namespace {

// The panel's view asks the panel to place its parts whenever it lays out.
class PanelView : public UIView {
public:
    PanelView(CGRect frame, std::function<void()> layout) : UIView(frame), layout_(std::move(layout)) {}
    void layoutSubviews() override {
        UIView::layoutSubviews();
        layout_();
    }

private:
    std::function<void()> layout_;
};

constexpr CGFloat kBarHeight = 40, kButtonWidth = 50;

} // namespace

ZDPickerPanel::ZDPickerPanel() {
    setContentSizeForViewInPopover(CGSizeMake(kWidth, kHeight));
    pickerView_ = make<UIPickerView>(CGRectMake(0, kBarHeight, kWidth, UIPickerView::kHeight));
    pickerView_->setShowsSelectionIndicator(true);
}

void ZDPickerPanel::loadView() {
    setView(make<PanelView>(CGRectMake(0, 0, kWidth, kHeight), [weak = weakSelf<ZDPickerPanel>()] {
        if (Ref<ZDPickerPanel> panel = weak.lock()) panel->layoutPanel();
    }));
}

void ZDPickerPanel::buildPanel(const std::string& title, bool withCancel) {
    const Ref<UIView>& panel = view();
    // The white title needs the dark ground of a popover or a black sheet
    // wherever the panel is shown.
    panel->setBackgroundColor(UIColor::colorWithWhite(0.15, 1));
    titleLabel_ = make<UILabel>(CGRectZero);
    titleLabel_->setTextAlignment(UITextAlignment::Center);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(16));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setText(title);
    panel->addSubview(titleLabel_);

    // Momentary one-segment controls: a tap reports, nothing stays selected.
    auto control = [&](const char* text, Ref<UIColor> tint, void (ZDPickerPanel::*action)()) {
        auto segmented = make<UISegmentedControl>(std::vector<std::string>{localizedString(text)});
        segmented->setMomentary(true);
        segmented->setSegmentedControlStyle(UISegmentedControlStyleBar);
        segmented->setTintColor(tint);
        segmented->addTarget(UIAction(self<ZDPickerPanel>(), action), UIControlEventValueChanged);
        panel->addSubview(segmented);
        return segmented;
    };
    doneControl_ = control("Done", UIColor::blueColor(), &ZDPickerPanel::donePicker);
    if (withCancel) cancelControl_ = control("Cancel", UIColor::blackColor(), &ZDPickerPanel::cancelPicker);
    panel->addSubview(pickerView_);
    layoutPanel();
}

void ZDPickerPanel::layoutPanel() {
    // Done keeps to the right edge and the wheel spans the panel, however
    // wide the popover or sheet made it; a panel held shorter than its bar
    // and wheel shortens the wheel as far as a wheel may be.
    const CGSize size = view()->bounds().size;
    const CGFloat width = size.width;
    if (titleLabel_) titleLabel_->setFrame(CGRectMake(5, 5, std::max<CGFloat>(0, width - 10), 30));
    if (doneControl_) doneControl_->setFrame(CGRectMake(width - kButtonWidth - 5, 5, kButtonWidth, 30));
    if (cancelControl_) cancelControl_->setFrame(CGRectMake(10, 5, kButtonWidth, 30));
    pickerView_->setFrame(CGRectMake(
        0, kBarHeight, width,
        std::clamp<CGFloat>(size.height - kBarHeight, UIPickerView::kLowestHeight, UIPickerView::kHeight)));
}

bool ZDPickerPanel::handleEscape() {
    if (!cancelControl_) return UIViewController::handleEscape();
    cancelPicker();
    return true;
}

} // namespace zd
