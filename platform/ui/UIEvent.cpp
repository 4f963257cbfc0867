/*
 * Filters an event's touches by the view or window they belong to, comparing identity only: a
 * touch on a subview isn't counted for its parent.
 */
#include "platform/ui/UIEvent.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet out;
    for (const auto& touch : touches_)
        if (touch->view().get() == view) out.push_back(touch);
    return out;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const {
    UITouchSet out;
    for (const auto& touch : touches_)
        if (touch->window().get() == window) out.push_back(touch);
    return out;
}

} // namespace zd
