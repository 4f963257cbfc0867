// CGDrawingRecord: one call made on a recording context.
//
// A context made with CGContext::createRecording draws as an image context
// does and also keeps a log of the path and paint calls made on it, so that
// tests can check geometry (where a layer put its border, which colour a
// bar was filled with) without comparing pixels. Arguments are kept as
// given, in user space, with the transform in force at the call; paint
// calls also carry their colour, line width and the painted area in device
// space.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/graphics/Geometry.h"

#include <string>
#include <vector>

namespace zd {

struct CGDrawingRecord {
    // The method's name: "moveToPoint", "addRect", "fillPath", "strokePath",
    // "clip", "drawLinearGradient", "drawImage", "showText", ...
    std::string op;
    // The numeric arguments in the order of the call.
    std::vector<CGFloat> args;
    // User space to device space at the call.
    CGAffineTransform ctm;
    // Paint calls: the fill colour for fills and text, the stroke colour for strokes.
    CGColor color;
    CGFloat lineWidth = 0;
    // Paint and clip calls: the bounding box of what they cover, in device
    // space (the path's box for paths, the rectangle for images and text
    // origins for text).
    CGRect deviceBounds = CGRectNull;
    // showText: the text drawn.
    std::string text;

    bool isPaint() const;
    // The argument pair at index i as a point mapped to device space.
    CGPoint devicePoint(size_t i) const;
};

} // namespace zd
