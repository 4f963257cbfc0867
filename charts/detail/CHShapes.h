// The shapes line caps and plot symbols both draw, built as paths centred
// on the origin and filling a size, with +y up. Both classes build their
// shared kinds here so that a diamond at the end of an axis and a diamond
// on a scatter plot are the same diamond; how each is painted (filled and
// stroked, or stroked only) stays with the class.
#pragma once

#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CGContext;
class CHFill;
class CHLineStyle;

namespace detail {

enum class CHShape {
    Rectangle,
    Ellipse,
    Diamond,
    Pentagon,
    Hexagon,
    Cross,
    // A horizontal line through the centre: the cap's bar, the symbol's dash.
    Bar,
    Snow,
};

// The shape filling the size, in single precision as the chart's geometry.
CGPath CHShapePath(CHShape shape, CGSize size);

// The custom outline scaled into a size and centred as caps and symbols
// place it: scaled by size ÷ its bounding box, moved by half the size. An
// outline whose bounding box has no width or no height cannot be scaled
// into the size and gives an empty path.
CGPath CHScaledCustomPath(const CGPath& custom, float halfWidth, float halfHeight);

// Joins the points with lines, the first a move.
void CHAddPolyline(CGPath& path, std::initializer_list<std::pair<float, float>> points);

// Fills the size clipped to the path (the whole size when the path is
// empty), then strokes the path; either may be missing. The context's
// origin is the shape's centre.
void CHPaintShape(CGContext& context, const CGPath& path, CGSize size, const CHFill* fill, const CHLineStyle* style,
                  bool evenOddClip);

} // namespace detail
} // namespace zd
