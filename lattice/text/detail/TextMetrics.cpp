/*
 * Both functions ask the current device and main screen on each call and keep nothing between
 * calls.
 */
#include "lattice/text/detail/TextMetrics.h"

#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"

namespace zd::detail {

bool textIsPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

CGFloat textScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

} // namespace zd::detail
