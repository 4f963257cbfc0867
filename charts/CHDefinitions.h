// Small types every chart class shares: the plot coordinates, the colour
// components and the position of a value relative to a range.
#pragma once

#include "platform/graphics/Geometry.h"

namespace zd {

enum class CHPlotCoordinate { X = 0, Y = 1 };

struct CHRGBAColor {
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const CHRGBAColor&, const CHRGBAColor&) = default;
};

enum class CHRangePosition { Below = 0, Inside = 1, Above = 2 };

} // namespace zd
