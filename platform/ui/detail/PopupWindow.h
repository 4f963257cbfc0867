// PopupWindow: the window an alert or an action sheet shows in, above the
// application's windows, dimming them and taking every touch while it is up.
//
// Its content view is turned and sized like the interface, so the panel is
// laid out in interface coordinates in any orientation. A centred or bottom
// panel is placed by its owner's layout, one function of the content's
// bounds run as it opens and again after every turn, so a popup turned
// while it is up lies as one opened in the new orientation (an anchored one
// is placed again by its owner). The window becomes key while shown and
// gives key status back when dismissed; an anchored panel leaves what is
// typed to the window it was opened over (through a popover it was opened
// from, and to the window beneath once that has gone).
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

    // Places the panel in the area it has: the content's bounds.
    using Layout = std::function<void(CGRect area)>;

    PopupWindow();

    const Ref<UIView>& content() const { return content_; }
    // Shows panel over the dimmed screen, placed by layout (or already
    // placed in content coordinates when there is none); done runs once it
    // is in place.
    void present(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done, Layout layout = {});
    void dismiss(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done);
    void setOutsideTapHandler(std::function<void()> handler);
    // Turns and sizes the content like the interface now (done on present;
    // a panel that stays up over a turn asks again).
    void fitToInterface();

    // UIWindow:
    Ref<UIWindow> typingPassesTo() const override;

private:
    void followTurns(Layout layout);

    Ref<UIView> content_;
    Ref<UIView> dim_;
    Weak<UIWindow> previousKey_;
    Style style_ = Style::Centered;
    ObservationToken turned_;
};

} // namespace zd::detail
