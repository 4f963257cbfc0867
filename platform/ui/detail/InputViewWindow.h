// InputViewWindow: the window that shows a first responder's input view
// (in the keyboard's place) and its accessory bar (above the keys or the
// input view), over the application's windows and under alerts.
//
// It covers only the keyboard's rectangle, so touches elsewhere reach the
// screens; its content is turned and sized like the interface. It never
// becomes key: the first responder stays in its own window.
#pragma once

#include "platform/ui/UIWindow.h"

namespace zd::detail {

class InputViewWindow : public UIWindow {
public:
    // Above screens and the status bar's touch area, below alerts.
    static constexpr UIWindowLevel Level = UIWindowLevelStatusBar - 1;

    InputViewWindow();

    // Places the views (either may be null) in frame, the keyboard's
    // rectangle in screen coordinates for the orientation: the accessory
    // at the top, the input view below it, both as wide as the interface.
    void show(const Ref<UIView>& inputView, const Ref<UIView>& accessoryView, CGRect frame,
              UIInterfaceOrientation orientation);
    // Takes the views out and hides.
    void hide();

private:
    Ref<UIView> content_;
    Ref<UIView> inputView_, accessoryView_;
};

} // namespace zd::detail
