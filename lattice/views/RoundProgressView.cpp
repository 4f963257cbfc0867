/*
 * Paints a white pie from bounds() and progress() on each draw and keeps no state of its own.
 * ProgressHUD asks for a redraw after setting a new value.
 */
#include "lattice/views/RoundProgressView.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"

#include <numbers>

namespace zd {

RoundProgressView::RoundProgressView() : RoundProgressView(CGRectMake(0, 0, DefaultSize, DefaultSize)) {}

RoundProgressView::RoundProgressView(CGRect frame) : UIProgressView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

void RoundProgressView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect all = bounds();
    // Inset by 2 because the rim's line, 2 wide, reaches 1 point beyond the ellipse and would
    // otherwise be cut at the bounds.
    const CGRect disc = CGRectMake(all.origin.x + 2, all.origin.y + 2, all.size.width - 4, all.size.height - 4);

    context->setRGBStrokeColor(1, 1, 1, 1);
    context->setRGBFillColor(1, 1, 1, 0.1);
    context->setLineWidth(2);
    context->fillEllipseInRect(disc);
    context->strokeEllipseInRect(disc);

    // The sector: with y growing downwards, angles grow clockwise on screen,
    // so -π/2 is twelve o'clock and the platform's flag 0 sweeps clockwise.
    constexpr CGFloat pi = std::numbers::pi_v<CGFloat>;
    const CGPoint centre = CGPointMake(all.size.width / 2, all.size.height / 2);
    // Matches the disc: a width of 37 gives 16.5.
    const CGFloat radius = (all.size.width - 4) / 2;
    context->setRGBFillColor(1, 1, 1, 1);
    context->beginPath();
    context->moveToPoint(centre.x, centre.y);
    // Progress 0.25 ends the arc at angle 0, three o'clock; progress 1 ends at 3π/2, a full turn.
    context->addArc(centre.x, centre.y, radius, -pi / 2, 2 * pi * progress() - pi / 2, 0);
    context->closePath();
    context->fillPath();
}

} // namespace zd
