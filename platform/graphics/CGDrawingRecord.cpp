/*
 * Interprets one logged call from its own fields: whether it painted, and where its points fell on
 * the device.
 */
#include "platform/graphics/CGDrawingRecord.h"

#include <algorithm>
#include <array>

namespace zd {

bool CGDrawingRecord::isPaint() const {
    // Matched by exact name; "clip" is not counted, though it records bounds too.
    static constexpr std::array<std::string_view, 9> paints = {"fillPath",          "eoFillPath",         "strokePath",
                                                               "fillStrokePath",    "eoFillStrokePath",   "drawImage",
                                                               "drawLinearGradient", "drawRadialGradient", "showText"};
    return std::find(paints.begin(), paints.end(), op) != paints.end();
}

CGPoint CGDrawingRecord::devicePoint(size_t i) const {
    // i counts numbers, not pairs: with six arguments, 4 reads the last pair and 5 yields the zero
    // point.
    if (i + 1 >= args.size()) return CGPointZero;
    return CGPointApplyAffineTransform(CGPointMake(args[i], args[i + 1]), ctm);
}

} // namespace zd
