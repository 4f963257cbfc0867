/*
 * Draws one string in one font and keeps the measuring in step with the drawing. Setters store a
 * value and ask for a redraw; nothing is measured until the label is drawn or asked for its size.
 * Drawing picks the font, measures the text with it, centres that height in the rectangle and
 * paints the shadow before the text. inkForTextInRect follows the same steps without painting, so
 * a change to one of the two has to be made in the other.
 */
#include "platform/ui/UILabel.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <algorithm>
#include <cmath>

namespace zd {

UILabel::UILabel() : UILabel(CGRectZero) {}

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(UIFont::labelFontSize())), textColor_(UIColor::blackColor()) {
    setBackgroundColor(UIColor::whiteColor());
    setUserInteractionEnabled(false);
    // The text's place depends on the bounds, so a new size calls for fresh drawing, not a
    // stretched copy of the old one.
    setContentMode(UIViewContentModeRedraw);
}

void UILabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

void UILabel::setFont(const Ref<UIFont>& font) {
    // Null brings back the default font, so the label is never left without one by this setter.
    font_ = font ? font : UIFont::systemFontOfSize(UIFont::labelFontSize());
    setNeedsDisplay();
}

void UILabel::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(const Ref<UIColor>& color) {
    // Null is kept here and means that highlighted text stays in the normal text colour.
    highlightedTextColor_ = color;
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void UILabel::setShadowColor(const Ref<UIColor>& color) {
    shadowColor_ = color;
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(UITextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(UILineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // Negative counts become 0, which lifts the line limit.
    numberOfLines_ = std::max(0, lines);
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSizeToFitWidth_ = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumFontSize(CGFloat size) {
    minimumFontSize_ = size;
    setNeedsDisplay();
}

Ref<UIFont> UILabel::fontForDrawing() const {
    // Shrinking applies to one-line labels only; otherwise the label's own font is returned as it
    // is.
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || text_.empty() || !font_) return font_;
    CGFloat actual = font_->pointSize();
    // An unset minimum (0) is passed as the font's own size, which leaves no room to shrink. The
    // size that fits comes back in actual, and a new font is made only when that is smaller.
    sizeWithFont(text_, font_, minimumFontSize_ > 0 ? minimumFontSize_ : font_->pointSize(), &actual,
                 bounds().size.width, lineBreakMode_);
    return actual < font_->pointSize() ? font_->fontWithSize(actual) : font_;
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
    if (text_.empty() || !font_) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    Ref<UIFont> font = fontForDrawing();
    CGSize size;
    if (numberOfLines == 1) {
        size = sizeWithFontForWidthLineBreakMode(text_, font, bounds.size.width, lineBreakMode_);
    } else {
        CGFloat height = bounds.size.height;
        // The line limit caps the height: 2 lines of height 20 in bounds 100 high are measured
        // within 40, while 10 such lines stay within 100.
        if (numberOfLines > 0) height = std::min(height, numberOfLines * font->lineHeight());
        size = sizeWithFontConstrainedToSizeLineBreakMode(text_, font, CGSizeMake(bounds.size.width, height),
                                                          lineBreakMode_);
    }
    size.width = std::min(size.width, bounds.size.width);
    return CGRectMake(bounds.origin.x, bounds.origin.y, size.width, size.height);
}

namespace {

// Where a label draws its text in `rect`: centred vertically, the full
// width keeping the alignment.
CGRect textBox(CGRect rect, CGRect textRect) {
    // Rounded down to a whole step: text 21 high in a rectangle 44 high starts 11 below its top,
    // not 11.5. Text taller than the rectangle gets a negative offset and spills over both edges.
    return CGRectMake(rect.origin.x, rect.origin.y + std::floor((rect.size.height - textRect.size.height) / 2),
                      rect.size.width, textRect.size.height);
}

} // namespace

CGRect UILabel::inkForTextInRect(CGRect rect) const {
    if (text_.empty() || !font_) return CGRectNull;
    Ref<UIFont> font = fontForDrawing();
    const CGRect box = textBox(rect, textRectForBounds(rect, numberOfLines_));
    const CGRect ink = inkInRect(text_, box, font, lineBreakMode_, textAlignment_);
    // The same test as in drawTextInRect: a highlighted label has no shadow, so its ink is the
    // text's alone.
    if (CGRectIsNull(ink) || !shadowColor_ || highlighted_) return ink;
    return CGRectUnion(ink, CGRectOffset(ink, shadowOffset_.width, shadowOffset_.height));
}

void UILabel::drawTextInRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty() || !font_) return;
    Ref<UIFont> font = fontForDrawing();
    const CGRect drawRect = textBox(rect, textRectForBounds(rect, numberOfLines_));
    Ref<UIColor> color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
    // Dimming comes after the highlight choice, so it halves the alpha of whichever colour was
    // picked.
    if (!enabled_) color = color->colorWithAlphaComponent(0.5);
    if (shadowColor_ && !highlighted_) {
        // The shadow goes first so that the text covers it where they overlap.
        shadowColor_->setFill();
        drawInRect(text_, CGRectOffset(drawRect, shadowOffset_.width, shadowOffset_.height), font, lineBreakMode_,
                   textAlignment_);
    }
    color->setFill();
    drawInRect(text_, drawRect, font, lineBreakMode_, textAlignment_);
}

void UILabel::drawRect(CGRect) { drawTextInRect(bounds()); }

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (text_.empty() || !font_) return CGSizeZero;
    // A single line reports its natural size at the full font, whatever width is offered;
    // shrinking is left to drawing.
    if (numberOfLines_ == 1) return zd::sizeWithFont(text_, font_);
    // 1e6 stands for no limit, both for the height when the line count is 0 and for the width when
    // the caller gives none.
    CGFloat height = numberOfLines_ > 0 ? numberOfLines_ * font_->lineHeight() : 1e6;
    CGFloat width = size.width > 0 ? size.width : 1e6;
    CGSize fit = sizeWithFontConstrainedToSizeLineBreakMode(text_, font_, CGSizeMake(width, height), lineBreakMode_);
    // Rounded up, since a frame even a fraction narrower than the measured text could break it
    // differently.
    return CGSizeMake(std::ceil(fit.width), std::ceil(fit.height));
}

} // namespace zd
