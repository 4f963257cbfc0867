/*
 * Reports a touch's current and previous points in any view's coordinates: both are stored in
 * window space, which convertPointFromView takes as its source when given null.
 */
#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

CGPoint UITouch::locationInView(const UIView* view) const {
    if (!view) return location_;
    return view->convertPointFromView(location_, nullptr);
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    if (!view) return previous_;
    return view->convertPointFromView(previous_, nullptr);
}

void UITouch::moveTo(CGPoint windowLocation) {
    previous_ = location_;
    location_ = windowLocation;
}

} // namespace zd
