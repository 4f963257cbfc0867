/*
 * Makes colour objects and hands them to drawing. The RGB, white and hue constructors each end in
 * a CGColor wrapped in a new UIColor, hue being turned into RGB on the way. The named colours go
 * through the same constructors once and then share the instance. The setters pass the wrapped
 * colour to whichever context is current when they are called, so they belong after that context
 * is in place.
 */
#include "platform/graphics/UIColor.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"

#include <cmath>

namespace zd {

Ref<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return make<UIColor>(zd::CGColor::rgb(red, green, blue, alpha));
}

Ref<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return make<UIColor>(zd::CGColor::gray(white, alpha));
}

Ref<UIColor> UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness, CGFloat alpha) {
    // fmod keeps the sign of its argument, so a negative hue needs the added turn: -0.25 becomes
    // 0.75.
    CGFloat h = std::fmod(hue, 1.0);
    if (h < 0) h += 1;
    h *= 6;
    // The remainder catches a tiny negative hue that rounds to exactly 1 after the added turn: h
    // is then 6, which must fall in sector 0. For hue 0.25 at full saturation and brightness, h is
    // 1.5, i is 1 and f is 0.5, giving red 0.5, green 1, blue 0.
    int i = static_cast<int>(std::floor(h)) % 6;
    CGFloat f = h - std::floor(h);
    CGFloat v = brightness, s = saturation;
    CGFloat p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    CGFloat r, g, b;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return colorWithRed(r, g, b, alpha);
}

Ref<UIColor> UIColor::colorWithCGColor(const zd::CGColor& color) { return make<UIColor>(color); }

// The static local is built on the first call, under the language's guarantee that concurrent
// first calls build it once.
#define ZD_NAMED_COLOR(name, expr)                 \
    Ref<UIColor> UIColor::name() {                 \
        static const Ref<UIColor> instance = expr; \
        return instance;                           \
    }

ZD_NAMED_COLOR(blackColor, colorWithWhite(0, 1))
ZD_NAMED_COLOR(darkGrayColor, colorWithWhite(1.0 / 3, 1))
ZD_NAMED_COLOR(lightGrayColor, colorWithWhite(2.0 / 3, 1))
ZD_NAMED_COLOR(whiteColor, colorWithWhite(1, 1))
ZD_NAMED_COLOR(grayColor, colorWithWhite(0.5, 1))
ZD_NAMED_COLOR(redColor, colorWithRed(1, 0, 0, 1))
ZD_NAMED_COLOR(greenColor, colorWithRed(0, 1, 0, 1))
ZD_NAMED_COLOR(blueColor, colorWithRed(0, 0, 1, 1))
ZD_NAMED_COLOR(cyanColor, colorWithRed(0, 1, 1, 1))
ZD_NAMED_COLOR(yellowColor, colorWithRed(1, 1, 0, 1))
ZD_NAMED_COLOR(magentaColor, colorWithRed(1, 0, 1, 1))
ZD_NAMED_COLOR(orangeColor, colorWithRed(1, 0.5, 0, 1))
ZD_NAMED_COLOR(purpleColor, colorWithRed(0.5, 0, 0.5, 1))
ZD_NAMED_COLOR(brownColor, colorWithRed(0.6, 0.4, 0.2, 1))
ZD_NAMED_COLOR(clearColor, colorWithWhite(0, 0))
ZD_NAMED_COLOR(lightTextColor, colorWithWhite(1, 0.6))
ZD_NAMED_COLOR(darkTextColor, colorWithWhite(0, 1))
// The phone draws these two as textures; a flat colour of the same tone stands in.
ZD_NAMED_COLOR(groupTableViewBackgroundColor, colorWithRed(0.773, 0.8, 0.835, 1))
ZD_NAMED_COLOR(viewFlipsideBackgroundColor, colorWithRed(0.122, 0.129, 0.141, 1))

#undef ZD_NAMED_COLOR

Ref<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    return make<UIColor>(color_.copyWithAlpha(alpha));
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    auto c = color_.rgba();
    if (red) *red = c[0];
    if (green) *green = c[1];
    if (blue) *blue = c[2];
    if (alpha) *alpha = c[3];
    return true;
}

// Reads the gray and alpha components directly, so the colour's space decides, not its look: equal
// red, green and blue still answer false. The outputs are untouched in that case.
bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    if (color_.colorSpace().model() != CGColorSpaceModel::Monochrome) return false;
    if (white) *white = color_.components()[0];
    if (alpha) *alpha = color_.components()[1];
    return true;
}

void UIColor::set() const {
    setFill();
    setStroke();
}

void UIColor::setFill() const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) context->setFillColorWithColor(color_);
}

void UIColor::setStroke() const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) context->setStrokeColorWithColor(color_);
}

} // namespace zd
