/*
 * Converts colours between RGB components and hue, saturation and value, and builds new tones by
 * changing the latter. multiplyHue() and addHue() read a colour through hsvaOf(), scale or shift
 * it, and go back through HSVtoRGB() with the alpha untouched. A grey has saturation 0 and keeps
 * it under multiplication, so multiplying changes only how light it is.
 */
#include "lattice/style/LTColorAdditions.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zd {

void RGBtoHSV(CGFloat red, CGFloat green, CGFloat blue, CGFloat* hue, CGFloat* saturation, CGFloat* value) {
    const CGFloat lo = std::min({red, green, blue});
    const CGFloat hi = std::max({red, green, blue});
    const CGFloat delta = hi - lo;
    *value = hi;
    if (hi == 0) {
        *saturation = 0;
        *hue = -1;
        return;
    }
    *saturation = delta / hi;
    if (delta == 0) {
        // A grey: no hue follows from the components, so it counts as red.
        *hue = 0;
        return;
    }
    // The strongest component picks the sector and the other two give the offset. For 0.2, 0.4,
    // 0.8 the blue branch gives 4 + (0.2 - 0.4) / 0.6 = 3.67, which is 220 degrees.
    CGFloat h;
    if (red == hi)
        h = (green - blue) / delta;
    else if (green == hi)
        h = 2 + (blue - red) / delta;
    else
        h = 4 + (red - green) / delta;
    h *= 60;
    // Reds leaning to blue come out negative: 1, 0, 0.5 gives -0.5, then -30, and wraps to 330.
    if (h < 0) h += 360;
    *hue = h;
}

void HSVtoRGB(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat hue, CGFloat saturation, CGFloat value) {
    // Returning here means the hue is not read for greys, so the -1 that black carries does no
    // harm.
    if (saturation == 0) {
        *red = *green = *blue = value;
        return;
    }
    const CGFloat h = hue / 60;
    // i is the 60-degree sector and f the position within it: hue 220 gives i = 3 and f = 0.67, so
    // blue takes the full value, red the lowest, and green falls between.
    const int i = static_cast<int>(std::floor(h));
    const CGFloat f = h - i;
    const CGFloat p = value * (1 - saturation);
    const CGFloat q = value * (1 - saturation * f);
    const CGFloat t = value * (1 - saturation * (1 - f));
    switch (i) {
    case 0: *red = value, *green = t, *blue = p; break;
    case 1: *red = q, *green = value, *blue = p; break;
    case 2: *red = p, *green = value, *blue = t; break;
    case 3: *red = p, *green = q, *blue = value; break;
    case 4: *red = t, *green = p, *blue = value; break;
    default: *red = value, *green = p, *blue = q; break;
    }
}

namespace {

struct HSVA {
    CGFloat h, s, v, a;
};

HSVA hsvaOf(const UIColor& color) {
    const std::array<CGFloat, 4> c = color.CGColor().rgba();
    HSVA out{0, 0, 0, c[3]};
    RGBtoHSV(c[0], c[1], c[2], &out.h, &out.s, &out.v);
    return out;
}

} // namespace

Ref<UIColor> colorWithHueSaturationValueAlpha(CGFloat hue, CGFloat saturation, CGFloat value, CGFloat alpha) {
    CGFloat r, g, b;
    HSVtoRGB(&r, &g, &b, hue, saturation, value);
    return UIColor::colorWithRed(r, g, b, alpha);
}

Ref<UIColor> multiplyHue(const UIColor& color, CGFloat hue, CGFloat saturation, CGFloat value) {
    const HSVA c = hsvaOf(color);
    return colorWithHueSaturationValueAlpha(c.h * hue, c.s * saturation, c.v * value, c.a);
}

Ref<UIColor> addHue(const UIColor& color, CGFloat hue, CGFloat saturation, CGFloat value) {
    const HSVA c = hsvaOf(color);
    return colorWithHueSaturationValueAlpha(c.h + hue, c.s + saturation, c.v + value, c.a);
}

Ref<UIColor> copyWithAlpha(const UIColor& color, CGFloat alpha) {
    const std::array<CGFloat, 4> c = color.CGColor().rgba();
    return UIColor::colorWithRed(c[0], c[1], c[2], alpha);
}

Ref<UIColor> highlight(const UIColor& color) { return multiplyHue(color, 1, 0.4, 1.2); }
Ref<UIColor> shadow(const UIColor& color) { return multiplyHue(color, 1, 0.6, 0.6); }

CGFloat hue(const UIColor& color) { return hsvaOf(color).h; }
CGFloat saturation(const UIColor& color) { return hsvaOf(color).s; }
CGFloat value(const UIColor& color) { return hsvaOf(color).v; }

CGFloat ltLineHeight(const UIFont& font) { return font.ascender() - font.descender() + 1; }

} // namespace zd
