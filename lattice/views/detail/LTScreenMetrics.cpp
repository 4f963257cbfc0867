/*
 * Reads the screen's bounds as portrait, so landscape takes the height, 480 on a 320 x 480 screen;
 * with no application it counts as portrait.
 */
#include "lattice/views/detail/LTScreenMetrics.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

namespace zd {

CGFloat LTScreenWidth() {
    CGRect bounds = UIScreen::mainScreen()->bounds();
    auto* application = UIApplication::sharedApplicationPointer();
    bool landscape = application && UIInterfaceOrientationIsLandscape(application->statusBarOrientation());
    return landscape ? bounds.size.height : bounds.size.width;
}

} // namespace zd
