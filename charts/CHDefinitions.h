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

// How an axis chooses its ticks: not at all, where the caller put them, at
// a fixed step, at "nice" steps, or at an even split of the range.
enum class CHLabelingPolicy { Manual = 0, GivenLocations = 1, FixedStep = 2, NiceSteps = 3, EvenSplit = 4 };

// The side of the axis ticks and labels go to (None: centred on it).
enum class CHSignValue { None = 0, Plus = 1, Minus = -1 };

// The edge of a label that meets its tick.
enum class CHLabelAlignment { LeftEdge = 0, Centred = 1, RightEdge = 2, TopEdge = 3, Middle = 4, BottomEdge = 5 };

} // namespace zd
