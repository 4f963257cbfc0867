// UITouch: one finger on the screen, from touch-down to lift.
//
// The window creates a touch when a finger (or the mouse) goes down, hands
// it to the view under it and updates it as it moves; the same object is
// passed with every phase, so a view may keep it between calls. Locations are
// kept in window coordinates and converted on request.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <vector>

namespace zd {

class UIView;
class UIWindow;

enum UITouchPhase : int {
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled,
};

class UITouch : public Object {
public:
    UITouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    Ref<UIView> view() const { return view_.lock(); }
    Ref<UIWindow> window() const { return window_.lock(); }

    // The location in view's coordinates; in the window's when view is null.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

    // Used by the window as the touch progresses.
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    void setTapCount(int count) { tapCount_ = count; }
    void setView(const Ref<UIView>& view) { view_ = view; }
    void setWindow(const Ref<UIWindow>& window) { window_ = window; }
    void moveTo(CGPoint windowLocation);
    void setWindowLocation(CGPoint windowLocation) { location_ = previous_ = windowLocation; }
    CGPoint windowLocation() const { return location_; }

private:
    UITouchPhase phase_ = UITouchPhaseBegan;
    double timestamp_ = 0;
    int tapCount_ = 1;
    Weak<UIView> view_;
    Weak<UIWindow> window_;
    CGPoint location_;
    CGPoint previous_;
};

using UITouchSet = std::vector<Ref<UITouch>>;

} // namespace zd
