// The two device measurements styled text needs: whether it runs on a
// tablet (image nodes default to 180 points there, 90 on a phone) and the
// screen's width (a sized "zdimg" image is capped at it minus 20).
//
// They are read from the UI platform here; once the foundation's UI metrics
// exist, these two functions answer from them and nothing else changes.
#pragma once

#include "platform/graphics/Geometry.h"

namespace zd::detail {

bool textIsPad();
CGFloat textScreenWidth();

} // namespace zd::detail
