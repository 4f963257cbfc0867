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
    setContentMode(UIViewContentModeRedraw);
}

void UILabel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay();
}

void UILabel::setFont(const Ref<UIFont>& font) {
    font_ = font ? font : UIFont::systemFontOfSize(UIFont::labelFontSize());
    setNeedsDisplay();
}

void UILabel::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(const Ref<UIColor>& color) {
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
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || text_.empty() || !font_) return font_;
    CGFloat actual = font_->pointSize();
    sizeWithFont(text_, font_, minimumFontSize_ > 0 ? minimumFontSize_ : font_->pointSize(), &actual,
                 bounds().size.width, lineBreakMode_);
    return actual < font_->pointSize() ? font_->fontWithSize(actual) : font_;
}

int UILabel::linesIn(CGRect bounds, int numberOfLines, const UIFont& font) {
    if (numberOfLines == 1) return 1;
    // The bounds hold as many lines as fit at the font's line height; each
    // is then set as tall as it draws, so a line in a script the font lacks
    // keeps its place among them.
    const CGFloat lineHeight = font.lineHeight();
    if (!(lineHeight > 0) || !(bounds.size.height < kUnlimitedHeight)) return numberOfLines;
    const int held = int(std::clamp(std::floor(bounds.size.height / lineHeight + 1e-6), 1.0, 1e6));
    return numberOfLines > 0 ? std::min(numberOfLines, held) : held;
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
    if (text_.empty() || !font_) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    Ref<UIFont> font = fontForDrawing();
    CGSize size;
    if (numberOfLines == 1) {
        size = sizeWithFontForWidthLineBreakMode(text_, font, bounds.size.width, lineBreakMode_);
    } else {
        size = sizeWithFontConstrainedToSizeLineBreakMode(text_, font, CGSizeMake(bounds.size.width, kUnlimitedHeight),
                                                          lineBreakMode_, linesIn(bounds, numberOfLines, *font));
    }
    size.width = std::min(size.width, bounds.size.width);
    return CGRectMake(bounds.origin.x, bounds.origin.y, size.width, size.height);
}

void UILabel::drawTextInRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty() || !font_) return;
    Ref<UIFont> font = fontForDrawing();
    CGRect textRect = textRectForBounds(rect, numberOfLines_);
    const int lines = linesIn(rect, numberOfLines_, *font);
    // Centred vertically; the full width keeps the alignment.
    CGRect drawRect = CGRectMake(rect.origin.x, rect.origin.y + std::floor((rect.size.height - textRect.size.height) / 2),
                                 rect.size.width, textRect.size.height);
    Ref<UIColor> color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
    if (!enabled_) color = color->colorWithAlphaComponent(0.5);
    if (shadowColor_ && !highlighted_) {
        shadowColor_->setFill();
        drawInRect(text_, CGRectOffset(drawRect, shadowOffset_.width, shadowOffset_.height), font, lineBreakMode_,
                   textAlignment_, lines);
    }
    color->setFill();
    drawInRect(text_, drawRect, font, lineBreakMode_, textAlignment_, lines);
}

void UILabel::drawRect(CGRect) { drawTextInRect(bounds()); }

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (text_.empty() || !font_) return CGSizeZero;
    if (numberOfLines_ == 1) return zd::sizeWithFont(text_, font_);
    CGFloat width = size.width > 0 ? size.width : kUnlimitedHeight;
    CGSize fit = sizeWithFontConstrainedToSizeLineBreakMode(text_, font_, CGSizeMake(width, kUnlimitedHeight),
                                                            lineBreakMode_, numberOfLines_);
    return CGSizeMake(std::ceil(fit.width), std::ceil(fit.height));
}

} // namespace zd
