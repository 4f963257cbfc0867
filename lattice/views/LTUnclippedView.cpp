/*
 * Walks up the superview chain on each move and stops before the window, whose own clipping is
 * left alone.
 */
#include "lattice/views/LTUnclippedView.h"

#include "platform/ui/UIWindow.h"

namespace zd {

void LTUnclippedView::didMoveToSuperview() {
    for (UIView* view = this; view && !dynamic_cast<UIWindow*>(view); view = view->superviewPointer())
        view->setClipsToBounds(false);
}

} // namespace zd
