// ZDPickerPanel: what the two picker panels share, a wheel under a title
// bar with "Done" and "Cancel".
//
// The screen that opens a panel fills the wheel (it is the wheel's data
// source and delegate) and shows the panel's view in a popover or an action
// sheet; the panel only reports Done or Cancel (finished(cancelled)). The
// panel lays its title, buttons and wheel out from its own width on every
// layout: whoever holds it sizes it (a sheet as wide as a turn makes it).
#pragma once

#include "platform/ui/UIViewController.h"

#include <string>

namespace zd {

class UILabel;
class UIPickerView;
class UISegmentedControl;

class ZDPickerPanel : public UIViewController {
public:
    static constexpr CGFloat kWidth = 325;
    static constexpr CGFloat kHeight = 270;

    const Ref<UIPickerView>& pickerView() const { return pickerView_; }
    const Ref<UILabel>& titleLabel() const { return titleLabel_; }
    const Ref<UISegmentedControl>& doneControl() const { return doneControl_; }
    // Null when the panel offers no Cancel.
    const Ref<UISegmentedControl>& cancelControl() const { return cancelControl_; }

    // Tell the delegate: done (not cancelled) or cancelled.
    void donePicker() { finished(false); }
    void cancelPicker() { finished(true); }
    // Escape is the panel's Cancel; a panel without one leaves it to the
    // popover or sheet that holds it.
    bool handleEscape() override;

    void loadView() override;

protected:
    ZDPickerPanel();
    // Builds the title bar and adds the wheel to the panel's view.
    void buildPanel(const std::string& title, bool withCancel);
    virtual void finished(bool cancelled) = 0;

private:
    void layoutPanel();

    Ref<UIPickerView> pickerView_;
    Ref<UILabel> titleLabel_;
    Ref<UISegmentedControl> doneControl_, cancelControl_;
};

} // namespace zd
