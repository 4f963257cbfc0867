/*
 * Paints a fill inside the context's current shape, then hands the same context to the next link
 * of the chain. Each draw brackets its work with a graphics state save and restore, so clips and
 * fill colours set here don't reach later links. The factories take the next link first and then
 * set the colours, which draw reads.
 */
#include "lattice/style/LTFillStyles.h"

#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"

#include <array>

namespace zd {

Ref<LTSolidFillStyle> LTSolidFillStyle::styleWithColor(Ref<UIColor> color, Ref<LTStyle> next) {
    auto style = make<LTSolidFillStyle>(std::move(next));
    style->setColor(std::move(color));
    return style;
}

void LTSolidFillStyle::draw(LTStyleContext& context) {
    // Without a current graphics context the painting is skipped, but drawNext still runs so the
    // rest of the chain isn't cut off.
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->saveGState();
        context.shape()->addToPath(context.frame());
        // With no colour set, the fill uses whatever fill colour the context already holds.
        if (color_) c->setFillColorWithColor(color_->CGColor());
        c->fillPath();
        c->restoreGState();
    }
    drawNext(context);
}

Ref<LTLinearGradientFillStyle> LTLinearGradientFillStyle::styleWithColor1(Ref<UIColor> color1, Ref<UIColor> color2,
                                                                          Ref<LTStyle> next) {
    auto style = make<LTLinearGradientFillStyle>(std::move(next));
    style->setColor1(std::move(color1));
    style->setColor2(std::move(color2));
    return style;
}

void LTLinearGradientFillStyle::draw(LTStyleContext& context) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        const CGRect frame = context.frame();
        c->saveGState();
        context.shape()->addToPath(frame);
        // A linear gradient spreads without limit across its axis, so only this clip keeps it
        // within the shape.
        c->clip();
        const std::array<Ref<UIColor>, 2> colors{color1_, color2_};
        Ref<CGGradient> gradient = newGradientWithColors(colors);
        c->drawLinearGradient(*gradient, frame.origin, CGPointMake(frame.origin.x, frame.origin.y + frame.size.height),
                              kCGGradientDrawsAfterEndLocation);
        c->restoreGState();
    }
    drawNext(context);
}

Ref<LTReflectiveFillStyle> LTReflectiveFillStyle::styleWithColor(Ref<UIColor> color, Ref<LTStyle> next) {
    return styleWithColor(std::move(color), false, std::move(next));
}

Ref<LTReflectiveFillStyle> LTReflectiveFillStyle::styleWithColor(Ref<UIColor> color, bool withBottomHighlight,
                                                                 Ref<LTStyle> next) {
    auto style = make<LTReflectiveFillStyle>(std::move(next));
    style->setColor(std::move(color));
    style->setWithBottomHighlight(withBottomHighlight);
    return style;
}

void LTReflectiveFillStyle::draw(LTStyleContext& context) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        const CGRect frame = context.frame();
        c->saveGState();
        context.shape()->addToPath(frame);
        c->clip();
        if (color_) c->setFillColorWithColor(color_->CGColor());
        // clip() used up the path, so the colour goes on as a plain rectangle that the clip trims
        // to the outline.
        c->fillRect(frame);

        // White sheen: bright at the top, a hard step at mid-height, clear below.
        static constexpr std::array<CGFloat, 5> kLocations{0, 0.5, 0.5, 0.6, 1};
        // Five white RGBA stops, one per location; only alpha varies. In a frame 40 high, alpha
        // falls from 0.685 at the top to 0.13 at 20, drops there to 0, and stays clear to 24. From
        // there it climbs to 0.27 at the bottom with the highlight, or stays 0 without it.
        const std::array<CGFloat, 20> components{1, 1, 1, 0.685, 1, 1, 1, 0.13, 1, 1, 1, 0, 1, 1, 1, 0,
                                                 1, 1, 1, withBottomHighlight_ ? 0.27 : 0};
        Ref<CGGradient> gradient = CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(), components,
                                                                         kLocations, kLocations.size());
        c->drawLinearGradient(*gradient, frame.origin, CGPointMake(frame.origin.x, frame.origin.y + frame.size.height),
                              0);
        c->restoreGState();
    }
    drawNext(context);
}

} // namespace zd
