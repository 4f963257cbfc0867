/*
 * Builds outlines around the origin and paints them. Each outline is computed from half the width
 * and half the height, so a shape stretches with a size that is not square. Closed shapes are one
 * polyline plus a closing line, while the cross, bar and snow shapes are loose segments that
 * enclose no area and show only when stroked. Painting expects the context's origin to be at the
 * centre already.
 */
#include "charts/detail/CHShapes.h"

#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "platform/graphics/CGContext.h"

namespace zd::detail {

namespace {

// sin and cos of 72° and 36°, and cos 30°, as the nearest floats.
constexpr float kSin72 = 0.95105654f, kCos72 = 0.309017f;
constexpr float kSin36 = 0.58778524f, kCos36 = 0.809017f;
constexpr float kCos30 = 0.8660254f;

// Starts with a move, so successive segments stay separate subpaths and no line joins them.
void segment(CGPath& path, float x1, float y1, float x2, float y2) {
    path.moveToPoint(x1, y1);
    path.addLineToPoint(x2, y2);
}

} // namespace

// Leaves the outline open, so callers close it themselves; an empty list adds nothing.
void CHAddPolyline(CGPath& path, std::initializer_list<std::pair<float, float>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        if (first) path.moveToPoint(x, y);
        else path.addLineToPoint(x, y);
        first = false;
    }
}

CGPath CHShapePath(CHShape shape, CGSize size) {
    float width = float(size.width), height = float(size.height);
    float hw = width / 2, hh = height / 2;
    CGPath path;
    switch (shape) {
    case CHShape::Rectangle: path.addRect(CGRectMake(-hw, -hh, width, height)); break;
    case CHShape::Ellipse: path.addEllipseInRect(CGRectMake(-hw, -hh, width, height)); break;
    case CHShape::Diamond:
        CHAddPolyline(path, {{0, hh}, {hw, 0}, {0, -hh}, {-hw, 0}});
        path.closeSubpath();
        break;
    case CHShape::Pentagon:
        // Runs clockwise from the top. For a 10 × 10 size the second corner is (4.76, 1.55) and
        // the third (2.94, -4.05), so the flat base stops short of the lower edge at -5.
        CHAddPolyline(path, {{0, hh},
                             {kSin72 * hw, kCos72 * hh},
                             {kSin36 * hw, -kCos36 * hh},
                             {-kSin36 * hw, -kCos36 * hh},
                             {-kSin72 * hw, kCos72 * hh}});
        path.closeSubpath();
        break;
    case CHShape::Hexagon: {
        float e = kCos30 * hw;
        CHAddPolyline(path, {{0, hh}, {e, hh / 2}, {e, -hh / 2}, {0, -hh}, {-e, -hh / 2}, {-e, hh / 2}});
        path.closeSubpath();
        break;
    }
    case CHShape::Cross:
        segment(path, -hw, hh, hw, -hh);
        segment(path, hw, hh, -hw, -hh);
        break;
    case CHShape::Bar: segment(path, hw, 0, -hw, 0); break;
    case CHShape::Snow: {
        float e = kCos30 * hw;
        segment(path, 0, hh, 0, -hh);
        segment(path, e, -hh / 2, -e, hh / 2);
        segment(path, -e, -hh / 2, e, hh / 2);
        break;
    }
    }
    return path;
}

CGPath CHScaledCustomPath(const CGPath& custom, float halfWidth, float halfHeight) {
    CGPath path;
    CGRect box = custom.boundingBox();
    // Also keeps the divisions below from dividing by zero.
    if (CGRectIsNull(box) || box.size.width == 0 || box.size.height == 0) return path;
    float sx = 2 * halfWidth / float(box.size.width), sy = 2 * halfHeight / float(box.size.height);
    // Scaling comes first, then the shift. With a box from (0, 0) to (4, 2) and halves of 10, the
    // factors are 5 and 10, and the corner (4, 2) goes to (20, 20), then to (10, 10).
    CGAffineTransform m = CGAffineTransformMake(sx, 0, 0, sy, -halfWidth, -halfHeight);
    path.addPath(custom, &m);
    return path;
}

void CHPaintShape(CGContext& context, const CGPath& path, CGSize size, const CHFill* fill, const CHLineStyle* style,
                  bool evenOddClip) {
    if (fill) {
        // The clip must end before the stroke, or the outer half of the line would be cut away.
        context.saveGState();
        // Clipping to an empty path would leave nothing to fill.
        if (!path.isEmpty()) {
            context.beginPath();
            context.addPath(path);
            if (evenOddClip) context.eoClip();
            else context.clip();
        }
        float hw = float(size.width) / 2, hh = float(size.height) / 2;
        fill->fillRect(CGRectMake(-hw, -hh, size.width, size.height), context);
        context.restoreGState();
    }
    if (style) {
        style->setLineStyleInContext(context);
        context.beginPath();
        context.addPath(path);
        context.strokePath();
    }
}

} // namespace zd::detail
