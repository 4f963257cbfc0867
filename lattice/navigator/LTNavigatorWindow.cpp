/*
 * Turns a motion event into a reload when the current navigator is an LTNavigator that allows it,
 * and passes every motion on to the base window.
 */
#include "lattice/navigator/LTNavigatorWindow.h"

#include "lattice/navigator/LTNavigator.h"
#include "platform/ui/UIEvent.h"

namespace zd {

void LTNavigatorWindow::motionBegan(UIEventSubtype motion, UIEvent* event) {
    if (event && event->type() == UIEventTypeMotion) {
        auto navigator = std::dynamic_pointer_cast<LTNavigator>(LTNavigator::navigator());
        if (navigator && navigator->supportsShakeToReload()) navigator->reload();
    }
    UIWindow::motionBegan(motion, event);
}

} // namespace zd
