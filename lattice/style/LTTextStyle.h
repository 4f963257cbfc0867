// LTTextStyle: the link that draws the owner's text in the content frame.
//
// It asks the chain's delegate for the text and lays it out with its font
// (else the context's, else the system font), colour, shadow, alignment,
// line-break mode and line limit; one-line text may shrink down to
// minimumFontSize. Measuring a chain adds the text's size. The styled-text
// layout also reads a chain's first text style for its font and colours.
#pragma once

#include "lattice/style/LTStyle.h"

#include <string_view>

namespace zd {

class UIFont;

class LTTextStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithColor(Ref<UIColor> color, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<UIColor> color, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<UIColor> color, int textAlignment, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<UIColor> color, Ref<UIColor> shadowColor,
                                          CGSize shadowOffset, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<UIColor> color, CGFloat minimumFontSize,
                                          Ref<UIColor> shadowColor, CGSize shadowOffset, Ref<LTStyle> next);
    static Ref<LTTextStyle> styleWithFont(Ref<UIFont> font, Ref<UIColor> color, CGFloat minimumFontSize,
                                          Ref<UIColor> shadowColor, CGSize shadowOffset, int textAlignment,
                                          int verticalAlignment, int lineBreakMode, int numberOfLines,
                                          Ref<LTStyle> next);

    const Ref<UIFont>& font() const { return font_; }
    void setFont(Ref<UIFont> font) { font_ = std::move(font); }
    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }
    const Ref<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(Ref<UIColor> color) { shadowColor_ = std::move(color); }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    CGFloat minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(CGFloat size) { minimumFontSize_ = size; }
    // 1: one line; 0: no limit.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) { numberOfLines_ = lines; }
    // 0 left, 1 centre, 2 right.
    int textAlignment() const { return textAlignment_; }
    void setTextAlignment(int alignment) { textAlignment_ = alignment; }
    // 0 centre, 1 top, 2 bottom.
    int verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(int alignment) { verticalAlignment_ = alignment; }
    // 0 word wrap, 1 character wrap, 2 clip, 3-5 truncate head, tail, middle.
    int lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int mode) { lineBreakMode_ = mode; }

    CGSize sizeOfText(std::string_view text, const Ref<UIFont>& font, CGSize size) const;
    // Where the text sits in an area of `size`, relative to its corner.
    CGRect rectForText(std::string_view text, CGSize size, const Ref<UIFont>& font) const;
    void drawText(std::string_view text, LTStyleContext& context);

    void draw(LTStyleContext& context) override;
    CGSize addToSize(CGSize size, LTStyleContext& context) override;

private:
    Ref<UIFont> fontFor(LTStyleContext& context) const;

    Ref<UIFont> font_;
    Ref<UIColor> color_, shadowColor_;
    CGSize shadowOffset_{};
    CGFloat minimumFontSize_ = 0;
    int numberOfLines_ = 1;
    int textAlignment_ = 1;
    int verticalAlignment_ = 0;
    int lineBreakMode_ = 4;
};

} // namespace zd
