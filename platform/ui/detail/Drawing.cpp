/*
 * Stateless drawing shared by bars, buttons and tabs. Helpers that change colours, line widths or
 * clips do so between saveGState and restoreGState, so the caller's settings survive.
 * addRoundedRect() is the exception in kind: it only appends to the current path, and the caller
 * begins the path and then fills, strokes or clips it. shade() derives the lighter and darker
 * tones from one base colour.
 */
#include "platform/ui/detail/Drawing.h"

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zd::detail {

void addRoundedRect(CGContext& c, CGRect r, CGFloat radius) {
    // Limits the radius to half the shorter side so that opposite corners cannot overlap: a 40 by
    // 10 rectangle asked for radius 8 gets 5, and its ends become half circles.
    radius = std::min({radius, r.size.width / 2, r.size.height / 2});
    CGFloat x0 = CGRectGetMinX(r), y0 = CGRectGetMinY(r), x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
    c.moveToPoint(x0 + radius, y0);
    // Each addArcToPoint also draws the straight edge up to where its arc begins, so no separate
    // lines are needed. The start point lies just past the top left corner, where the last arc
    // ends.
    c.addArcToPoint(x1, y0, x1, y1, radius);
    c.addArcToPoint(x1, y1, x0, y1, radius);
    c.addArcToPoint(x0, y1, x0, y0, radius);
    c.addArcToPoint(x0, y0, x1, y0, radius);
    c.closePath();
}

void fillRoundedRect(CGContext& c, CGRect r, CGFloat radius, const CGColor& color) {
    c.saveGState();
    c.setFillColorWithColor(color);
    c.beginPath();
    addRoundedRect(c, r, radius);
    c.fillPath();
    c.restoreGState();
}

void strokeRoundedRect(CGContext& c, CGRect r, CGFloat radius, const CGColor& color, CGFloat width) {
    c.saveGState();
    c.setStrokeColorWithColor(color);
    c.setLineWidth(width);
    c.beginPath();
    // A stroke is centred on its path, so the path moves in by half the width to keep the line
    // inside r: with width 2 the path lies 1 in and the line covers 0 to 2.
    addRoundedRect(c, CGRectInset(r, width / 2, width / 2), radius);
    c.strokePath();
    c.restoreGState();
}

void fillVerticalGradient(CGContext& c, CGRect r, const CGColor& top, const CGColor& bottom) {
    std::array<CGColor, 2> colors{top, bottom};
    Ref<CGGradient> gradient = CGGradient::createWithColors(CGColorSpace::createDeviceRGB(), colors);
    if (!gradient) return;
    c.saveGState();
    // The gradient's axis only sets how colour changes with height, so this clip is what bounds it
    // sideways. It adds to any clip already set, which is how BarButton::drawRect() fills its
    // outline; the current path itself is not consulted.
    c.clipToRect(r);
    c.drawLinearGradient(*gradient, CGPointMake(r.origin.x, CGRectGetMinY(r)), CGPointMake(r.origin.x, CGRectGetMaxY(r)),
                         0);
    c.restoreGState();
}

CGColor shade(const CGColor& color, CGFloat amount) {
    auto [r, g, b, a] = color.rgba();
    // Moves a channel the given share of the way to 1 or to 0: 0.4 becomes 0.55 at 0.25, and 0.2
    // at -0.5. Amounts from -1 to 1 keep channels in range; alpha is left alone.
    auto f = [&](CGFloat v) { return amount >= 0 ? v + (1 - v) * amount : v * (1 + amount); };
    return CGColor::rgb(f(r), f(g), f(b), a);
}

void drawBarBackground(CGContext& c, CGRect b, const CGColor& base, BarEdge hairline) {
    CGFloat half = b.size.height / 2;
    // The upper half ends at 0.12 lighter than the base and the lower half starts at the base
    // itself; that step in the middle makes the glossy edge. Only the size of b is used, so
    // painting starts at (0, 0).
    fillVerticalGradient(c, CGRectMake(0, 0, b.size.width, half), shade(base, 0.35), shade(base, 0.12));
    fillVerticalGradient(c, CGRectMake(0, half, b.size.width, half), base, shade(base, -0.08));
    c.saveGState();
    c.setFillColorWithColor(shade(base, -0.45));
    // Drawn last, over the gradient, as a one unit row inside the bar: for a height of 44 the
    // bottom line fills 43 to 44.
    c.fillRect(CGRectMake(0, hairline == BarEdge::Top ? 0 : b.size.height - 1, b.size.width, 1));
    c.restoreGState();
}

bool drawSystemGlyph(CGContext& c, const std::string& label, CGRect rect, const CGColor& color) {
    CGFloat cx = CGRectGetMidX(rect), cy = CGRectGetMidY(rect);
    // Glyphs are laid out in units of s from the centre, so plus or minus s reaches the edge of
    // the shorter side. The 18 unit box of a bar button gives s = 9 and a line width of 2, since 9
    // / 5 falls below the minimum.
    CGFloat s = std::min(rect.size.width, rect.size.height) * 0.5;
    c.saveGState();
    c.setStrokeColorWithColor(color);
    c.setFillColorWithColor(color);
    c.setLineWidth(std::max<CGFloat>(2, s / 5));
    c.setLineCap(CGLineCap::Round);
    c.beginPath();
    bool drawn = true;
    if (label == "Add") {
        c.moveToPoint(cx - s, cy);
        c.addLineToPoint(cx + s, cy);
        c.moveToPoint(cx, cy - s);
        c.addLineToPoint(cx, cy + s);
        c.strokePath();
    } else if (label == "Stop") {
        CGFloat d = s * 0.8;
        c.moveToPoint(cx - d, cy - d);
        c.addLineToPoint(cx + d, cy + d);
        c.moveToPoint(cx + d, cy - d);
        c.addLineToPoint(cx - d, cy + d);
        c.strokePath();
    } else if (label == "Refresh") {
        // Sweeps from the top (-90 degrees) to 216 degrees, leaving a 54 degree gap at the upper
        // left. The arrow head is a path of its own because it is filled, and it is centred in
        // height on the arc's starting point.
        c.addArc(cx, cy, s * 0.8, -std::numbers::pi / 2, std::numbers::pi * 1.2, 0);
        c.strokePath();
        c.beginPath();
        c.moveToPoint(cx, cy - s * 0.8 - s * 0.4);
        c.addLineToPoint(cx + s * 0.5, cy - s * 0.8);
        c.addLineToPoint(cx, cy - s * 0.8 + s * 0.4);
        c.closePath();
        c.fillPath();
    } else if (label == "Search") {
        c.addArc(cx - s * 0.2, cy - s * 0.2, s * 0.55, 0, 2 * std::numbers::pi, 0);
        // The handle starts about 0.57 s from the lens centre, just outside its 0.55 s radius.
        // Moving there first keeps the circle and the handle from being joined by a line.
        c.moveToPoint(cx + s * 0.2, cy + s * 0.2);
        c.addLineToPoint(cx + s * 0.8, cy + s * 0.8);
        c.strokePath();
    } else if (label == "Reply") {
        c.moveToPoint(cx + s, cy + s * 0.6);
        // The curve ends 0.1 s inside the arrow head, whose back edge is at cx - 0.3 s, so no gap
        // shows between them.
        c.addQuadCurveToPoint(cx + s * 0.6, cy - s * 0.3, cx - s * 0.4, cy - s * 0.3);
        c.strokePath();
        c.beginPath();
        c.moveToPoint(cx - s, cy - s * 0.3);
        c.addLineToPoint(cx - s * 0.3, cy - s * 0.9);
        c.addLineToPoint(cx - s * 0.3, cy + s * 0.3);
        c.closePath();
        c.fillPath();
    } else if (label == "Compose") {
        c.strokeRect(CGRectMake(cx - s, cy - s * 0.6, s * 1.4, s * 1.6));
        c.beginPath();
        c.moveToPoint(cx - s * 0.3, cy + s * 0.3);
        c.addLineToPoint(cx + s, cy - s);
        c.strokePath();
    } else if (label == "Action") {
        c.moveToPoint(cx - s * 0.5, cy - s * 0.2);
        c.addLineToPoint(cx - s, cy - s * 0.2);
        c.addLineToPoint(cx - s, cy + s);
        c.addLineToPoint(cx + s, cy + s);
        c.addLineToPoint(cx + s, cy - s * 0.2);
        c.addLineToPoint(cx + s * 0.5, cy - s * 0.2);
        c.moveToPoint(cx, cy + s * 0.4);
        c.addLineToPoint(cx, cy - s);
        c.moveToPoint(cx - s * 0.4, cy - s * 0.6);
        c.addLineToPoint(cx, cy - s);
        c.addLineToPoint(cx + s * 0.4, cy - s * 0.6);
        c.strokePath();
    } else if (label == "Trash") {
        c.moveToPoint(cx - s, cy - s * 0.7);
        c.addLineToPoint(cx + s, cy - s * 0.7);
        c.moveToPoint(cx - s * 0.7, cy - s * 0.7);
        c.addLineToPoint(cx - s * 0.55, cy + s);
        c.addLineToPoint(cx + s * 0.55, cy + s);
        c.addLineToPoint(cx + s * 0.7, cy - s * 0.7);
        c.strokePath();
    } else if (label == "Play") {
        c.moveToPoint(cx - s * 0.6, cy - s);
        c.addLineToPoint(cx + s, cy);
        c.addLineToPoint(cx - s * 0.6, cy + s);
        c.closePath();
        c.fillPath();
    } else if (label == "Pause") {
        c.fillRect(CGRectMake(cx - s * 0.7, cy - s, s * 0.45, 2 * s));
        c.fillRect(CGRectMake(cx + s * 0.25, cy - s, s * 0.45, 2 * s));
    } else if (label == "Rewind" || label == "Fast Forward") {
        CGFloat dir = label == "Rewind" ? -1 : 1;
        for (int i = 0; i < 2; ++i) {
            // Two triangles end to end. For Fast Forward they start at cx - s and cx, each
            // pointing right by s; a dir of -1 mirrors both for Rewind.
            CGFloat x0 = cx - dir * s + dir * i * s;
            c.beginPath();
            c.moveToPoint(x0, cy - s * 0.8);
            c.addLineToPoint(x0 + dir * s, cy);
            c.addLineToPoint(x0, cy + s * 0.8);
            c.closePath();
            c.fillPath();
        }
    } else if (label == "Camera") {
        c.strokeRect(CGRectMake(cx - s, cy - s * 0.6, 2 * s, s * 1.4));
        c.beginPath();
        c.addArc(cx, cy + s * 0.1, s * 0.45, 0, 2 * std::numbers::pi, 0);
        c.strokePath();
    } else if (label == "Bookmarks" || label == "Organize") {
        c.strokeRect(CGRectMake(cx - s * 0.8, cy - s, s * 1.6, 2 * s));
        c.beginPath();
        c.moveToPoint(cx - s * 0.4, cy - s * 0.4);
        c.addLineToPoint(cx + s * 0.4, cy - s * 0.4);
        c.strokePath();
    } else {
        // Falls through to the shared end rather than returning here, so the saved graphics state
        // is restored for unknown labels too.
        drawn = false;
    }
    c.restoreGState();
    return drawn;
}

void drawTabGlyph(CGContext& c, const UIImage* image, bool more, CGPoint centre, const CGColor& color) {
    if (image) {
        c.saveGState();
        CGSize s = image->size();
        CGRect r = CGRectMake(std::floor(centre.x - s.width / 2), std::floor(centre.y - s.height / 2), s.width, s.height);
        if (image->CGImage()) {
            // The mask is laid in flipped so the picture stands upright.
            c.translateCTM(0, CGRectGetMaxY(r) + r.origin.y);
            // With the translation, y becomes top + bottom - y, which maps r onto itself upside
            // down: for r from 10 to 40, 10 and 40 change places. The same r can therefore be used
            // for both the mask and the fill.
            c.scaleCTM(1, -1);
            c.clipToMask(r, *image->CGImage());
            c.setFillColorWithColor(color);
            c.fillRect(r);
        }
        c.restoreGState();
    } else if (more) {
        // Dots 6 wide, 9 apart, leave gaps of 3 and span 12 to either side of the centre; radius 3
        // makes them round.
        for (int dot = -1; dot <= 1; ++dot)
            fillRoundedRect(c, CGRectMake(centre.x + dot * 9 - 3, centre.y - 3, 6, 6), 3, color);
    } else {
        fillRoundedRect(c, CGRectMake(centre.x - 9, centre.y - 9, 18, 18), 3, color);
    }
}

Ref<UIFont> fontFittingWidth(const std::string& title, const Ref<UIFont>& font, CGFloat minimumSize, CGFloat width) {
    CGFloat actual = font->pointSize();
    // Called only for the size it writes to actual; the measured extent is not needed.
    sizeWithFont(title, font, minimumSize, &actual, width, UILineBreakMode::TailTruncation);
    // Returns the caller's own font when nothing had to shrink.
    return actual < font->pointSize() ? font->fontWithSize(actual) : font;
}

} // namespace zd::detail
