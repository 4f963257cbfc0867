// Colour arithmetic in hue, saturation and value, and a font's line height.
//
// The style sheet derives the light and dark tones of its buttons and bars
// from one base colour: highlight() and shadow() keep the hue and move the
// saturation and value. Hue is in degrees from 0 to under 360 (-1 for black,
// which has none), saturation and value from 0 to 1. Results are not
// clamped, so a value pushed past 1 stays past 1 until it is drawn.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class UIColor;
class UIFont;

void RGBtoHSV(CGFloat red, CGFloat green, CGFloat blue, CGFloat* hue, CGFloat* saturation, CGFloat* value);
void HSVtoRGB(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat hue, CGFloat saturation, CGFloat value);

// A colour from hue in degrees, saturation, value and alpha.
Ref<UIColor> colorWithHueSaturationValueAlpha(CGFloat hue, CGFloat saturation, CGFloat value, CGFloat alpha);

// New colours with each of hue, saturation and value multiplied by (or
// increased by) the amount given; alpha is kept.
Ref<UIColor> multiplyHue(const UIColor& color, CGFloat hue, CGFloat saturation, CGFloat value);
Ref<UIColor> addHue(const UIColor& color, CGFloat hue, CGFloat saturation, CGFloat value);
Ref<UIColor> copyWithAlpha(const UIColor& color, CGFloat alpha);
// Paler and brighter (saturation × 0.4, value × 1.2).
Ref<UIColor> highlight(const UIColor& color);
// Paler and darker (saturation × 0.6, value × 0.6).
Ref<UIColor> shadow(const UIColor& color);

// A grey has no hue of its own: hue() answers 0 for it (-1 for black), and
// the operations above treat its hue as 0 (red) when a saturation results.
CGFloat hue(const UIColor& color);
CGFloat saturation(const UIColor& color);
CGFloat value(const UIColor& color);

// Ascender minus descender plus one point.
CGFloat ltLineHeight(const UIFont& font);

} // namespace zd
