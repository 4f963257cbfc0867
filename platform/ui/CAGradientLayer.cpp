/*
 * Fills a layer's bounds with a linear gradient, or flatly when there is one colour; the setters
 * store their value and ask for a redraw, and drawInContext works from what is stored.
 */
#include "platform/ui/CAGradientLayer.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"

namespace zd {

void CAGradientLayer::setColors(std::vector<CGColor> colors) {
    colors_ = std::move(colors);
    setNeedsDisplay();
}

void CAGradientLayer::setLocations(std::vector<CGFloat> locations) {
    locations_ = std::move(locations);
    setNeedsDisplay();
}

void CAGradientLayer::setStartPoint(CGPoint point) {
    start_ = point;
    setNeedsDisplay();
}

void CAGradientLayer::setEndPoint(CGPoint point) {
    end_ = point;
    setNeedsDisplay();
}

void CAGradientLayer::drawInContext(CGContext& context) {
    // The base goes first, so what a delegate draws lies under the gradient.
    CALayer::drawInContext(context);
    if (colors_.empty()) return;
    CGRect b = bounds();
    if (colors_.size() == 1) {
        context.setFillColorWithColor(colors_.front());
        context.fillRect(b);
        return;
    }
    // Locations that do not match the colours are ignored (even spread).
    std::span<const CGFloat> locations;
    if (locations_.size() == colors_.size()) locations = locations_;
    Ref<CGGradient> gradient = CGGradient::createWithColors(CGColorSpace::createDeviceRGB(), colors_, locations);
    if (!gradient) return;
    // Maps unit points into the bounds: (0.5, 1) in a 200 by 100 box at the origin gives (100,
    // 100).
    auto at = [&](CGPoint unit) {
        return CGPointMake(b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height);
    };
    context.saveGState();
    // The flags below carry the end colours on past both points; the clip stops them at the
    // bounds.
    context.clipToRect(b);
    context.drawLinearGradient(*gradient, at(start_), at(end_),
                               kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    context.restoreGState();
}

} // namespace zd
