/*
 * Builds a bubble's outline from four edge pieces and adds it to the current graphics context. The
 * rectangle is first cut down to the body; the pieces are laid out in the body's own coordinates
 * in a local path, which is shifted into place as it is added. Whole outlines open and close the
 * context's path themselves, while single edges expect the caller to have opened it.
 */
#include "lattice/style/LTSpeechBubbleShape.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"

#include <cmath>

namespace zd {

using std::floor;

// The radius is kept unresolved, so ltkRounded follows the body's height at each drawing. Angles
// are not wrapped: a location of 450 matches no side.
Ref<LTSpeechBubbleShape> LTSpeechBubbleShape::shapeWithRadius(CGFloat radius, CGFloat pointLocation,
                                                              CGFloat pointAngle, CGSize pointSize) {
    auto shape = make<LTSpeechBubbleShape>();
    shape->radius_ = radius;
    shape->pointLocation_ = pointLocation;
    shape->pointAngle_ = pointAngle;
    shape->pointSize_ = pointSize;
    return shape;
}

// Top and left points move the body's origin as well as shrinking it; right and bottom ones only
// shrink it. A 200 by 100 rectangle with a 20 by 10 point at location 90, angle 90 gives a body at
// (0, 10) of 200 by 90.
CGRect LTSpeechBubbleShape::subtractPointFromRect(CGRect rect) const {
    CGRect body = CGRectMake(0, 0, rect.size.width, rect.size.height);
    const CGFloat loc = pointLocation_, ang = pointAngle_;
    const CGFloat pw = pointSize_.width, ph = pointSize_.height;
    if ((loc >= 0 && loc < 45) || (loc >= 315 && loc < 360)) {
        if ((ang >= 270 && ang < 360) || (ang >= 0 && ang < 90)) {
            body.origin.x = pw;
            body.size.width -= pw;
        }
    } else if (loc >= 45 && loc < 135) {
        if (ang >= 0 && ang < 180) {
            body.origin.y = ph;
            body.size.height -= ph;
        }
    } else if (loc >= 135 && loc < 225) {
        if (ang >= 90 && ang < 270) body.size.width -= pw;
    } else if (loc >= 225 && loc <= 315) {
        if (ang >= 180 && ang < 360) body.size.height -= ph;
    }
    return body;
}

CGFloat LTSpeechBubbleShape::pointHeight() const {
    return pointAngle_ >= 0 && pointAngle_ < 180 ? pointSize_.height : -pointSize_.height;
}

// Ends at (W, R), past the top-right corner, where the right edge takes over. Without a reset it
// goes on from the path's current point.
void LTSpeechBubbleShape::addTopEdge(CGSize size, int lightSource, CGPath& path, bool reset) const {
    const CGFloat W = size.width, R = resolveRadius(radius_, size.height);
    if (lightFromUpperRight(lightSource)) {
        if (reset) path.moveToPoint(R, 0);
    } else {
        if (reset) path.moveToPoint(0, R);
        path.addArcToPoint(0, 0, R, 0, R);
    }
    if (pointLocation_ >= 45 && pointLocation_ <= 135) {
        // At location 90 on a body 200 wide, x0 is 45 / 90 * 200 = 100. A 20 by 10 point facing up
        // runs (90, 0), (100, -10), (110, 0), and the body's offset of 10 brings the tip to the
        // rectangle's top.
        const CGFloat x0 = ((pointLocation_ - 45) / 90) * W;
        const CGFloat half = floor(pointSize_.width / 2);
        path.addLineToPoint(x0 - half, 0);
        path.addLineToPoint(x0, -pointHeight());
        path.addLineToPoint(x0 + half, 0);
    }
    path.addArcToPoint(W, 0, W, R, R);
}

void LTSpeechBubbleShape::addRightEdge(CGSize size, int, CGPath& path, bool reset) const {
    const CGFloat W = size.width, H = size.height, R = resolveRadius(radius_, H);
    if (reset) path.moveToPoint(W, R);
    path.addArcToPoint(W, H, W - R, H, R);
}

void LTSpeechBubbleShape::addBottomEdge(CGSize size, int, CGPath& path, bool reset) const {
    const CGFloat W = size.width, H = size.height, R = resolveRadius(radius_, H);
    if (reset) path.moveToPoint(W - R, H);
    if (pointLocation_ >= 225 && pointLocation_ <= 315) {
        // Locations run from right to left: 225 gives W, 270 gives W / 2 and 315 gives 0. At angle
        // 270 pointHeight() is negative, so the tip falls below H.
        const CGFloat x0 = W + ((pointLocation_ - 225) / -90) * W;
        const CGFloat half = floor(pointSize_.width / 2);
        path.addArcToPoint(W - R, H, floor(W / 2), H, R);
        path.addLineToPoint(x0 + half, H);
        path.addLineToPoint(x0, H - pointHeight());
        path.addLineToPoint(x0 - half, H);
        path.addLineToPoint(R, H);
    }
    path.addArcToPoint(0, H, 0, H - R, R);
}

// Ends at (R, 0) with the corner or at (0, R) without it, where the top edge starts under the same
// light.
void LTSpeechBubbleShape::addLeftEdge(CGSize size, int lightSource, CGPath& path, bool reset) const {
    const CGFloat H = size.height, R = resolveRadius(radius_, H);
    if (reset) path.moveToPoint(0, H - R);
    if (lightFromUpperRight(lightSource))
        path.addArcToPoint(0, 0, R, 0, R);
    else
        path.addLineToPoint(0, R);
}

// Light 0 counts as upper right, so the left edge draws the top-left corner and the top edge skips
// it. Only the first piece moves; the rest join on as one subpath.
void LTSpeechBubbleShape::addBody(CGSize size, CGPath& path) const {
    addTopEdge(size, 0, path, true);
    addRightEdge(size, 0, path, false);
    addBottomEdge(size, 0, path, false);
    addLeftEdge(size, 0, path, false);
}

void LTSpeechBubbleShape::drawPathInRect(const CGPath& path, CGRect rect) {
    CGContext* c = context();
    if (!c) return;
    c->translateCTM(rect.origin.x, rect.origin.y);
    c->addPath(path);
    // Undoes the shift for the caller; the points already added stay where they are.
    c->translateCTM(-rect.origin.x, -rect.origin.y);
}

void LTSpeechBubbleShape::addOutline(CGRect rect, bool inverse) {
    openPath(rect);
    const CGRect body = subtractPointFromRect(rect);
    CGPath path;
    // The ring is measured from the body, not the whole rectangle.
    if (inverse) {
        path.addRect(CGRectMake(-5, -5, body.size.width + 10, body.size.height + 10));
        path.closeSubpath();
    }
    addBody(body.size, path);
    path.closeSubpath();
    drawPathInRect(path, body);
    closePath(rect);
}

void LTSpeechBubbleShape::addToPath(CGRect rect) { addOutline(rect, false); }
void LTSpeechBubbleShape::addInverseToPath(CGRect rect) { addOutline(rect, true); }

void LTSpeechBubbleShape::addTopEdgeToPath(CGRect rect, int lightSource) {
    const CGRect body = subtractPointFromRect(rect);
    CGPath path;
    addTopEdge(body.size, lightSource, path, true);
    drawPathInRect(path, body);
}

void LTSpeechBubbleShape::addRightEdgeToPath(CGRect rect, int lightSource) {
    const CGRect body = subtractPointFromRect(rect);
    CGPath path;
    addRightEdge(body.size, lightSource, path, true);
    drawPathInRect(path, body);
}

void LTSpeechBubbleShape::addBottomEdgeToPath(CGRect rect, int lightSource) {
    const CGRect body = subtractPointFromRect(rect);
    CGPath path;
    addBottomEdge(body.size, lightSource, path, true);
    drawPathInRect(path, body);
}

void LTSpeechBubbleShape::addLeftEdgeToPath(CGRect rect, int lightSource) {
    const CGRect body = subtractPointFromRect(rect);
    CGPath path;
    addLeftEdge(body.size, lightSource, path, true);
    drawPathInRect(path, body);
}

} // namespace zd
