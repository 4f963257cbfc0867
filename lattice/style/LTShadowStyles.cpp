/*
 * Paints outer and inner shadows as links of a style chain. An outer shadow shrinks the context's
 * frames, then sets the shadow on the graphics state, so whatever later links paint casts it. An
 * inner shadow leaves the frames alone, paints clipped to the outline, and then hands on. Both use
 * the same colour, blur and offset fields.
 */
#include "lattice/style/LTShadowStyles.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIDevice.h"

#include <cmath>
#include <optional>

namespace zd {

namespace {

std::optional<CGColor> shadowColor(const Ref<UIColor>& color) {
    if (!color) return std::nullopt;
    return color->CGColor();
}

} // namespace

Ref<LTShadowStyle> LTShadowStyle::styleWithColor(Ref<UIColor> color, CGFloat blur, CGSize offset, Ref<LTStyle> next) {
    auto style = make<LTShadowStyle>(std::move(next));
    style->setColor(std::move(color));
    style->setBlur(blur);
    style->setOffset(offset);
    return style;
}

// Only the value handed to the context is flipped: a height of 2 becomes -2 on system 3.1. Insets
// and sizes keep using the stored offset.
CGFloat LTShadowStyle::deviceOffsetHeight() const {
    const bool flippedShadows = versionStringCompare(UIDevice::currentDevice()->systemVersion(), "3.2") < 0;
    return flippedShadows ? -offset_.height : offset_.height;
}

UIEdgeInsets LTShadowStyle::shadowInsets() const {
    // With blur 4 and offset (0, 2), b is 2: left and right get 2, the bottom gets 2 + 2 + 4 = 8
    // and the top 0.
    const CGFloat b = std::round(blur_ / 2);
    UIEdgeInsets insets{b, b, b, b};
    const CGFloat dx = std::fabs(offset_.width) + 2 * b, dy = std::fabs(offset_.height) + 2 * b;
    if (offset_.width < 0) insets.left = b + dx, insets.right = 0;
    if (offset_.width > 0) insets.right = b + dx, insets.left = 0;
    if (offset_.height < 0) insets.top = b + dy, insets.bottom = 0;
    if (offset_.height > 0) insets.bottom = b + dy, insets.top = 0;
    return insets;
}

void LTShadowStyle::draw(LTStyleContext& context) {
    // The frames shrink even without a context, so later links find the same geometry either way.
    const UIEdgeInsets insets = shadowInsets();
    context.setFrame(LTRectInset(context.frame(), insets));
    context.setContentFrame(LTRectInset(context.contentFrame(), insets));

    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) {
        drawNext(context);
        return;
    }
    c->saveGState();
    context.shape()->addToPath(context.frame());
    c->setShadowWithColor(CGSizeMake(offset_.width, deviceOffsetHeight()), blur_, shadowColor(color_));
    // The rest of the chain draws as one image, so it casts one shadow.
    c->beginTransparencyLayer();
    drawNext(context);
    c->endTransparencyLayer();
    c->restoreGState();
}

CGSize LTShadowStyle::addToSize(CGSize size, LTStyleContext& context) {
    // Blur 4 and offset (0, 2) add 4 to the width and 2 + 2 + 4 = 8 to the height, the totals
    // shadowInsets() takes.
    const CGFloat b = std::round(blur_ / 2);
    size.width += offset_.width + (offset_.width != 0 ? b : 0) + 2 * b;
    size.height += offset_.height + (offset_.height != 0 ? b : 0) + 2 * b;
    return LTStyle::addToSize(size, context);
}

Ref<LTInnerShadowStyle> LTInnerShadowStyle::styleWithColor(Ref<UIColor> color, CGFloat blur, CGSize offset,
                                                           Ref<LTStyle> next) {
    auto style = make<LTInnerShadowStyle>(std::move(next));
    style->setColor(std::move(color));
    style->setBlur(blur);
    style->setOffset(offset);
    return style;
}

void LTInnerShadowStyle::draw(LTStyleContext& context) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        const CGRect frame = context.frame();
        c->saveGState();
        context.shape()->addToPath(frame);
        c->clip();
        // A white ring round the outline, clipped away, leaves only its shadow inside.
        context.shape()->addInverseToPath(frame);
        c->setGrayFillColor(1, 1);
        c->setShadowWithColor(CGSizeMake(offset().width, deviceOffsetHeight()), blur(), shadowColor(color()));
        // Even-odd filling keeps the outline a hole whichever way its path winds; a filled hole
        // would paint the inside white.
        c->eoFillPath();
        c->restoreGState();
    }
    drawNext(context);
}

// Names the base class to skip the outer shadow's sum, which would otherwise be inherited.
CGSize LTInnerShadowStyle::addToSize(CGSize size, LTStyleContext& context) { return LTStyle::addToSize(size, context); }

} // namespace zd
