/*
 * Offers a turn of the wheel to the hit view of the front-most visible window under the pointer,
 * then to its superviews, until one takes it.
 */
#include "platform/ui/detail/Wheel.h"

#include "platform/ui/UIWindow.h"

namespace zd::detail {

void turnWheel(CGPoint screenPoint, CGFloat notches) {
    // One notch away from the person gives -40, back towards the start of the content.
    const CGPoint delta = CGPointMake(0, -notches * kWheelStep);
    auto windows = UIWindow::allWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Ref<UIWindow>& window = *it;
        if (window->isHidden() || !CGRectContainsPoint(window->frame(), screenPoint)) continue;
        CGPoint local = CGPointApplyAffineTransform(screenPoint, CGAffineTransformInvert(window->transformToSuperview()));
        for (Ref<UIView> view = window->hitTest(local, nullptr); view; view = view->superview())
            if (auto* scrolls = dynamic_cast<WheelScrollable*>(view.get()); scrolls && scrolls->scrollByWheel(delta))
                return;
        // The first window under the pointer ends the search even if nothing in it moved.
        return;
    }
}

} // namespace zd::detail
