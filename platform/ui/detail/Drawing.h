// Small drawing helpers the framework's own views share: rounded
// rectangles, vertical gradients and the glyphs of system bar items.
#pragma once

#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/Geometry.h"

#include <string>

namespace zd {
class UIFont;
class UIImage;
}

namespace zd::detail {

void addRoundedRect(CGContext& context, CGRect rect, CGFloat radius);
void fillRoundedRect(CGContext& context, CGRect rect, CGFloat radius, const CGColor& color);
void strokeRoundedRect(CGContext& context, CGRect rect, CGFloat radius, const CGColor& color, CGFloat width);
// Fills rect (clipped to the current path when clipToPath) with a vertical
// gradient from top to bottom.
void fillVerticalGradient(CGContext& context, CGRect rect, const CGColor& top, const CGColor& bottom);
// A colour lightened (amount > 0) or darkened (amount < 0) towards white
// or black.
CGColor shade(const CGColor& color, CGFloat amount);
// The glossy background of navigation bars and toolbars in the bar's base
// colour, with a dark hairline along the edge that faces the content.
enum class BarEdge { Top, Bottom };
void drawBarBackground(CGContext& context, CGRect bounds, const CGColor& base, BarEdge hairline);
// Draws the glyph of a system bar item named by its label ("Add",
// "Refresh", "Stop"...) in rect with the colour; false for labels without
// a glyph.
bool drawSystemGlyph(CGContext& context, const std::string& label, CGRect rect, const CGColor& color);
// A tab's picture centred on `centre`, wherever a tab is shown (the tab bar,
// the More editor's tiles). Tab pictures are masks: their shape is painted
// in the colour. Without a picture a tab shows the More tab's three dots
// when `more`, a rounded square otherwise.
void drawTabGlyph(CGContext& context, const UIImage* image, bool more, CGPoint centre, const CGColor& color);
// The largest size from the font's own down to minimumSize at which the
// title fits one line of `width`; a title that fits nowhere gets the
// smallest and is cut where it is drawn.
Ref<UIFont> fontFittingWidth(const std::string& title, const Ref<UIFont>& font, CGFloat minimumSize, CGFloat width);

} // namespace zd::detail
