// The screen's width as the user holds the device, for views that must not
// grow wider than the screen.
#pragma once

#include "platform/graphics/Geometry.h"

namespace zd {

// The main screen's width in the current interface orientation.
CGFloat LTScreenWidth();

} // namespace zd
