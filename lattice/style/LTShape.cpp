/*
 * Adds outlines to the current path of the current graphics context, and does nothing when there
 * is none. Whole outlines are built between openPath() and closePath(), which shift the origin and
 * put it back. Single edges do no shifting and rely on the caller's open path.
 */
#include "lattice/style/LTShape.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/UIGraphics.h"

namespace zd {

CGContext* LTShape::context() { return UIGraphicsGetCurrentContext(); }

void LTShape::openPath(CGRect rect) {
    CGContext* c = context();
    if (!c) return;
    c->saveGState();
    c->translateCTM(CGRectGetMinX(rect), CGRectGetMinY(rect));
    c->beginPath();
}

// Restoring the state undoes the shift but keeps the path: a path is not part of the graphics
// state, and its points were transformed as they were added.
void LTShape::closePath(CGRect) {
    CGContext* c = context();
    if (!c) return;
    c->closePath();
    c->restoreGState();
}

UIEdgeInsets LTShape::insetsForSize(CGSize) { return {}; }
void LTShape::addTopEdgeToPath(CGRect, int) {}
void LTShape::addRightEdgeToPath(CGRect, int) {}
void LTShape::addBottomEdgeToPath(CGRect, int) {}
void LTShape::addLeftEdgeToPath(CGRect, int) {}
void LTShape::addToPath(CGRect) {}
void LTShape::addInverseToPath(CGRect) {}

Ref<LTRectangleShape> LTRectangleShape::shape() {
    static const Ref<LTRectangleShape> shared = make<LTRectangleShape>();
    return shared;
}

namespace {

void line(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->moveToPoint(x1, y1);
        c->addLineToPoint(x2, y2);
    }
}

} // namespace

// The four edges run clockwise on screen, each starting with its own move, so one can be stroked
// without the others.
void LTRectangleShape::addTopEdgeToPath(CGRect rect, int) { line(0, 0, rect.size.width, 0); }
void LTRectangleShape::addRightEdgeToPath(CGRect rect, int) {
    line(rect.size.width, 0, rect.size.width, rect.size.height);
}
void LTRectangleShape::addBottomEdgeToPath(CGRect rect, int) {
    line(rect.size.width, rect.size.height, 0, rect.size.height);
}
void LTRectangleShape::addLeftEdgeToPath(CGRect rect, int) { line(0, rect.size.height, 0, 0); }

void LTRectangleShape::addToPath(CGRect rect) {
    openPath(rect);
    if (CGContext* c = context()) c->addRect(CGRectMake(0, 0, rect.size.width, rect.size.height));
    closePath(rect);
}

void LTRectangleShape::addInverseToPath(CGRect rect) {
    const CGFloat W = rect.size.width, H = rect.size.height;
    CGPath ring;
    // Both rectangles wind the same way, so the ring needs an even-odd fill to keep its hole. A
    // 100 by 40 shape gets an outer rectangle of 110 by 50.
    ring.addRect(CGRectMake(-5, -5, W + 10, H + 10));
    ring.closeSubpath();
    ring.addRect(CGRectMake(0, 0, W, H));
    ring.closeSubpath();
    openPath(rect);
    if (CGContext* c = context()) c->addPath(ring);
    closePath(rect);
}

} // namespace zd
