/*
 * Draws a rounded, gradient-filled button in one of five looks and reports its index when a touch
 * ends inside it. The look picks the colours, and a highlight overrides them at drawing time.
 */
#include "platform/ui/detail/PanelButton.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Drawing.h"

#include <cmath>

namespace zd::detail {

PanelButton::PanelButton(std::string title, long index, Look look, std::function<void(long)> pressed)
    : title_(std::move(title)), index_(index), look_(look) {
    setOpaque(false);
    setAccessibilityLabel(title_);
    setIsAccessibilityElement(true);
    // Captures this without owning it, as a strong reference would let the button keep itself
    // alive. An empty handler makes a press do nothing.
    addTarget(UIAction([this, pressed = std::move(pressed)](Object*) {
                  if (pressed) pressed(index_);
              }),
              UIControlEventTouchUpInside);
}

void PanelButton::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // Half a point of inset puts the one-point outline's outer edge exactly on the bounds, so none
    // of it is cut off.
    CGRect b = CGRectInset(bounds(), 0.5, 0.5);
    CGColor top, bottom, ink = CGColor::gray(1);
    switch (look_) {
    case Look::Alert: top = CGColor::rgb(0.55, 0.63, 0.80, 0.9); bottom = CGColor::rgb(0.25, 0.33, 0.55, 0.9); break;
    case Look::AlertCancel: top = CGColor::rgb(0.42, 0.48, 0.62, 0.9); bottom = CGColor::rgb(0.18, 0.22, 0.36, 0.9); break;
    case Look::Sheet:
        top = CGColor::gray(1);
        bottom = CGColor::gray(0.85);
        ink = CGColor::gray(0.1);
        break;
    case Look::SheetCancel: top = CGColor::gray(0.45); bottom = CGColor::gray(0.18); break;
    case Look::SheetDestructive: top = CGColor::rgb(0.95, 0.35, 0.35); bottom = CGColor::rgb(0.75, 0.08, 0.08); break;
    }
    // Comes after the switch so that it wins over every look; the ink is reset too, because the
    // plain sheet look uses dark text.
    if (isHighlighted()) {
        top = CGColor::rgb(0.25, 0.55, 0.98);
        bottom = CGColor::rgb(0.05, 0.35, 0.88);
        ink = CGColor::gray(1);
    }
    c->saveGState();
    c->beginPath();
    addRoundedRect(*c, b, 8);
    c->clip();
    fillVerticalGradient(*c, b, top, bottom);
    // The clip has to go before the outline is stroked, or the outer half of the line would be cut
    // away.
    c->restoreGState();
    strokeRoundedRect(*c, b, 8, CGColor::gray(0, 0.5), 1);
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(18);
    c->saveGState();
    c->setFillColorWithColor(ink);
    // Centred on the full bounds and rounded down to a whole point: height 44 with a line height
    // of 21 gives 11.5, so the text starts at y 11.
    drawInRect(title_, CGRectMake(6, std::floor((bounds().size.height - font->lineHeight()) / 2), bounds().size.width - 12,
                                  font->lineHeight()),
               font, UILineBreakMode::MiddleTruncation, UITextAlignment::Center);
    c->restoreGState();
}

} // namespace zd::detail
