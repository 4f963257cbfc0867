/*
 * Traces a rectangle whose four corners have radii of their own, as a whole outline, as the area
 * around it, or one edge at a time. Radii are resolved against the height on each use and the
 * stored values stay as given, so one shape can serve rectangles of different sizes. The edges run
 * clockwise, each starting where the one before it ends, and the light source settles whether the
 * top or the left edge draws the upper left corner.
 */
#include "lattice/style/LTRoundedRectangleShape.h"

#include "platform/graphics/CGContext.h"

#include <cmath>

namespace zd {

Ref<LTRoundedRectangleShape> LTRoundedRectangleShape::shapeWithRadius(CGFloat radius) {
    return shapeWithTopLeft(radius, radius, radius, radius);
}

// Radii run clockwise from the upper left, so the bottom right one comes before the bottom left.
Ref<LTRoundedRectangleShape> LTRoundedRectangleShape::shapeWithTopLeft(CGFloat topLeft, CGFloat topRight,
                                                                       CGFloat bottomRight, CGFloat bottomLeft) {
    auto shape = make<LTRoundedRectangleShape>();
    shape->topLeftRadius_ = topLeft;
    shape->topRightRadius_ = topRight;
    shape->bottomRightRadius_ = bottomRight;
    shape->bottomLeftRadius_ = bottomLeft;
    return shape;
}

void LTRoundedRectangleShape::addOutline(CGFloat W, CGFloat H) {
    CGContext* c = context();
    if (!c) return;
    // Starts halfway down the right side, between two corners; the stretch from the last arc back
    // to this point is left to the closing of the path.
    c->moveToPoint(W, std::floor(H / 2));
    c->addArcToPoint(W, H, std::floor(W / 2), H, resolveRadius(bottomRightRadius_, H));
    c->addArcToPoint(0, H, 0, std::floor(H / 2), resolveRadius(bottomLeftRadius_, H));
    c->addArcToPoint(0, 0, std::floor(W / 2), 0, resolveRadius(topLeftRadius_, H));
    c->addArcToPoint(W, 0, W, std::floor(H / 2), resolveRadius(topRightRadius_, H));
}

void LTRoundedRectangleShape::addToPath(CGRect rect) {
    openPath(rect);
    addOutline(rect.size.width, rect.size.height);
    closePath(rect);
}

void LTRoundedRectangleShape::addInverseToPath(CGRect rect) {
    const CGFloat W = rect.size.width, H = rect.size.height;
    openPath(rect);
    if (CGContext* c = context()) {
        c->addRect(CGRectMake(-5, -5, W + 10, H + 10));
        c->closePath();
        addOutline(W, H);
    }
    closePath(rect);
}

void LTRoundedRectangleShape::addTopEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const CGFloat W = rect.size.width, H = rect.size.height;
    const CGFloat tl = resolveRadius(topLeftRadius_, H), tr = resolveRadius(topRightRadius_, H);
    // With every radius resolved to 10 in a 100 by 40 rectangle, the top starts at (10, 0) for
    // light from the upper right and at (0, 10) otherwise. It ends at (100, 10) in both cases,
    // where the right edge begins.
    if (lightFromUpperRight(lightSource)) {
        c->moveToPoint(tl, 0);
    } else {
        c->moveToPoint(0, tl);
        c->addArcToPoint(0, 0, tl, 0, tl);
    }
    c->addArcToPoint(W, 0, W, tr, tr);
    c->addLineToPoint(W, tr);
}

void LTRoundedRectangleShape::addRightEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const CGFloat W = rect.size.width, H = rect.size.height;
    const CGFloat tr = resolveRadius(topRightRadius_, H), br = resolveRadius(bottomRightRadius_, H);
    // The upper right corner is already part of the top edge under either light, so this edge
    // starts below it and can ignore the light source.
    c->moveToPoint(W, tr);
    c->addArcToPoint(W, H, W - br, H, br);
    c->addLineToPoint(W - br, H);
}

void LTRoundedRectangleShape::addBottomEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const CGFloat W = rect.size.width, H = rect.size.height;
    const CGFloat br = resolveRadius(bottomRightRadius_, H), bl = resolveRadius(bottomLeftRadius_, H);
    c->moveToPoint(W - br, H);
    c->addLineToPoint(bl, H);
    c->addArcToPoint(0, H, 0, H - bl, bl);
}

void LTRoundedRectangleShape::addLeftEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const CGFloat H = rect.size.height;
    const CGFloat bl = resolveRadius(bottomLeftRadius_, H), tl = resolveRadius(topLeftRadius_, H);
    c->moveToPoint(0, H - bl);
    c->addLineToPoint(0, tl);
    // Must use the same test as addTopEdgeToPath(), which skips this corner exactly when it is
    // drawn here.
    if (lightFromUpperRight(lightSource)) c->addArcToPoint(0, 0, tl, 0, tl);
}

} // namespace zd
