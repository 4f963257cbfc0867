// The mouse wheel: the window's front end hands every turn of it here, as
// the tests do.
#pragma once

#include "platform/graphics/Geometry.h"

namespace zd::detail {

// How far one notch of the wheel moves what it scrolls, in points.
inline constexpr CGFloat kWheelStep = 40;

// A view that moves what it shows under the wheel: a scroll view, a web
// page (which scrolls inside its own engine), a picker's wheel.
class WheelScrollable {
public:
    // Moves by delta (points; positive shows what lies further down or
    // right) as far as the view still can: whether it took the turn. A view
    // that cannot move that way (at its end, or not scrolling at all) does
    // not take it, and the view beneath it does, as in a desktop browser.
    virtual bool scrollByWheel(CGPoint delta) = 0;

protected:
    ~WheelScrollable() = default;
};

// A turn of notches (positive: away from the person) with the pointer at
// screenPoint: in the front-most visible window there, the view under the
// pointer or the nearest of its superviews that can still move that way
// moves by kWheelStep per notch.
void turnWheel(CGPoint screenPoint, CGFloat notches);

} // namespace zd::detail
