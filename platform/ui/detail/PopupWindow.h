// PopupWindow: the window an alert or an action sheet shows in, above the
// application's windows, dimming them and taking every touch while it is up.
//
// Its content view is turned and sized like the interface, so the panel is
// laid out in interface coordinates in any orientation; a centred or bottom
// panel turns with the interface while it is up (an anchored one is placed
// again by its owner). The window becomes key while shown and gives key
// status back when dismissed.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIWindow.h"

#include <functional>

namespace zd::detail {

class PopupWindow : public UIWindow {
public:
    // Anchored panels (popovers) leave the screen undimmed; a tap outside
    // them goes to the outside-tap handler.
    enum class Style { Centered, FromBottom, Anchored };

    PopupWindow();

    const Ref<UIView>& content() const { return content_; }
    // Shows panel (already placed in content coordinates) over the dimmed
    // screen; done runs once it is in place.
    void present(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done);
    void dismiss(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done);
    void setOutsideTapHandler(std::function<void()> handler);
    // Turns and sizes the content like the interface now (done on present;
    // a panel that stays up over a turn asks again).
    void fitToInterface();

private:
    void followTurns(const Ref<UIView>& panel, Style style);

    Ref<UIView> content_;
    Ref<UIView> dim_;
    Weak<UIWindow> previousKey_;
    ObservationToken turned_;
};

} // namespace zd::detail
