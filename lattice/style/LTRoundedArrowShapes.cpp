/*
 * Builds the outlines of two pointed buttons, either whole or one edge at a time. Both use the
 * sizes from metrics(), and coordinates are measured from the rectangle's own corner, with y = 0
 * at the top. The whole outlines are bracketed by openPath() and closePath(), while the edge
 * methods append their piece without calling either. The light source decides which of two
 * neighbouring edges gets the corner between them, so that drawing all four edges under the same
 * light covers each corner once.
 */
#include "lattice/style/LTRoundedArrowShapes.h"

#include "platform/graphics/CGContext.h"

#include <cmath>

namespace zd {

using std::floor;

LTRoundedArrowShape::Metrics LTRoundedArrowShape::metrics(CGRect rect) const {
    const CGFloat H = rect.size.height;
    const CGFloat R = resolveRadius(radius_, H);
    return {rect.size.width, H, floor(H / kArrowPointWidth), R, R * kArrowRadius};
}

CGFloat LTRoundedArrowShape::contentInset(CGFloat height) const {
    // For ltkRounded a height of 40 gives round(40 / 3 / 2) = 7; a set radius of 8.5 gives 8.
    return floor(radius_ == ltkRounded ? std::round((height / 3) / 2) : radius_);
}

// Left arrow.

Ref<LTRoundedLeftArrowShape> LTRoundedLeftArrowShape::shapeWithRadius(CGFloat radius) {
    auto shape = make<LTRoundedLeftArrowShape>();
    shape->setRadius(radius);
    return shape;
}

UIEdgeInsets LTRoundedLeftArrowShape::insetsForSize(CGSize size) { return {0, contentInset(size.height), 0, 0}; }

void LTRoundedLeftArrowShape::addOutline(const Metrics& m) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = m;
    // Runs from the tip along the top, down the right side and back along the bottom. The last arc
    // stops just past the lower corner, so the slope back to the tip is left to the closing of the
    // path.
    c->moveToPoint(0, floor(H / 2));
    c->addArcToPoint(p, 0, floor(W - R), 0, R2);
    c->addArcToPoint(W, 0, W, floor(R), R);
    c->addArcToPoint(W, H, floor(p + R2), H, R);
    c->addArcToPoint(p, H, 0, floor(H / 2), R2);
}

void LTRoundedLeftArrowShape::addToPath(CGRect rect) {
    openPath(rect);
    addOutline(metrics(rect));
    closePath(rect);
}

void LTRoundedLeftArrowShape::addInverseToPath(CGRect rect) {
    openPath(rect);
    if (CGContext* c = context()) {
        // The outer rectangle reaches 5 units past every side and the outline follows as a second
        // subpath, so an even-odd fill or clip takes in only what lies between them.
        c->addRect(CGRectMake(-5, -5, rect.size.width + 10, rect.size.height + 10));
        c->closePath();
        addOutline(metrics(rect));
    }
    closePath(rect);
}

void LTRoundedLeftArrowShape::addTopEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    c->moveToPoint(0, floor(H / 2));
    c->addArcToPoint(p, 0, floor(W - R), 0, R2);
    // With light from the upper right the line stops where the corner begins, because
    // addRightEdgeToPath() then draws that corner. Otherwise the corner belongs here and the right
    // edge is a plain line. Changing one method alone would lose the corner or stroke it twice.
    if (lightFromUpperRight(lightSource))
        c->addLineToPoint(floor(W - R), 0);
    else
        c->addArcToPoint(W, 0, W, floor(R), R);
}

void LTRoundedLeftArrowShape::addRightEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    if (lightFromUpperRight(lightSource)) {
        c->moveToPoint(floor(W - R), 0);
        c->addArcToPoint(W, 0, W, floor(R), R);
    } else {
        c->moveToPoint(W, R);
        c->addLineToPoint(W, H - R);
    }
}

void LTRoundedLeftArrowShape::addBottomEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    c->moveToPoint(W, floor(H - R));
    c->addArcToPoint(W, H, floor(p + R2), H, R);
    // Ends one unit past the start of the left edge, so the two pieces overlap rather than just
    // meet.
    c->addLineToPoint(floor(p + R2) - 1, H);
}

void LTRoundedLeftArrowShape::addLeftEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    c->moveToPoint(floor(p + R2), H);
    c->addArcToPoint(p, H, 0, floor(H / 2), R2);
    c->addLineToPoint(0, floor(H / 2));
}

// Right arrow.

Ref<LTRoundedRightArrowShape> LTRoundedRightArrowShape::shapeWithRadius(CGFloat radius) {
    auto shape = make<LTRoundedRightArrowShape>();
    shape->setRadius(radius);
    return shape;
}

UIEdgeInsets LTRoundedRightArrowShape::insetsForSize(CGSize size) { return {0, 0, 0, contentInset(size.height)}; }

void LTRoundedRightArrowShape::addToPath(CGRect rect) {
    openPath(rect);
    if (CGContext* c = context()) {
        const auto [W, H, p, R, R2] = metrics(rect);
        // Starts at the tip and goes along the bottom, up the left side and back along the top,
        // with R2 at the two corners beside the tip and R at the square end.
        c->moveToPoint(W, floor(H / 2));
        c->addArcToPoint(W - p, H, 0, H, R2);
        c->addArcToPoint(0, H, 0, 0, R);
        c->addArcToPoint(0, 0, W - p, 0, R);
        c->addArcToPoint(W - p, 0, W, floor(H / 2), R2);
        c->addLineToPoint(W, floor(H / 2));
    }
    closePath(rect);
}

void LTRoundedRightArrowShape::addTopEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    // The shared corner is the upper left one here: addLeftEdgeToPath() takes it over for light
    // from the upper right.
    if (lightFromUpperRight(lightSource)) {
        c->moveToPoint(R, 0);
    } else {
        c->moveToPoint(0, R);
        c->addArcToPoint(0, 0, R, 0, R);
    }
    c->addLineToPoint(W - (p + R2), 0);
    c->addArcToPoint(W - p, 0, W, floor(H / 2), R2);
    c->addLineToPoint(W, floor(H / 2));
}

void LTRoundedRightArrowShape::addRightEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    // Covers only the lower slope; the upper one belongs to the top edge, which ends at the tip.
    c->moveToPoint(W, floor(H / 2));
    c->addArcToPoint(W - p, H, W - (p + R2), H, R2);
    c->addLineToPoint(W - (p + R2), H);
}

void LTRoundedRightArrowShape::addBottomEdgeToPath(CGRect rect, int) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    c->moveToPoint(floor(W - (p + R2)), H);
    c->addArcToPoint(0, H, 0, floor(H - R), R);
}

void LTRoundedRightArrowShape::addLeftEdgeToPath(CGRect rect, int lightSource) {
    CGContext* c = context();
    if (!c) return;
    const auto [W, H, p, R, R2] = metrics(rect);
    c->moveToPoint(0, floor(H - R));
    c->addLineToPoint(0, floor(R));
    if (lightFromUpperRight(lightSource)) c->addArcToPoint(0, 0, floor(R), 0, R);
}

} // namespace zd
