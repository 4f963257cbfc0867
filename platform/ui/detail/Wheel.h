// The mouse wheel: the window's front end hands every turn of it here, as
// the tests do.
#pragma once

#include "platform/graphics/Geometry.h"

namespace zd::detail {

// A view that scrolls what it shows under the wheel without being a scroll
// view (a web page scrolls inside its own engine).
class WheelScrollable {
public:
    // Whether the view scrolled by delta (points; positive shows what lies
    // further down or right).
    virtual bool scrollByWheel(CGPoint delta) = 0;

protected:
    ~WheelScrollable() = default;
};

// A turn of notches (positive: away from the person) with the pointer at
// screenPoint: in the front-most visible window there, the view under the
// pointer or the nearest of its superviews that scrolls moves by a fixed
// step per notch.
void turnWheel(CGPoint screenPoint, CGFloat notches);

} // namespace zd::detail
