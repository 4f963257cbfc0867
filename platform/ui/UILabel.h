// UILabel: a read-only text in one font and colour.
//
// A label draws its text vertically centred in its bounds, on as many lines
// as numberOfLines allows (0: as many as fit), broken by its line-break
// mode. A one-line label can shrink its font to fit the width, down to
// minimumFontSize. A shadow colour draws a sharp copy of the text at the
// shadow offset beneath it.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/UIView.h"

#include <string>

namespace zd {

class UIFont;

class UILabel : public UIView {
public:
    UILabel();
    explicit UILabel(CGRect frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Ref<UIFont>& font() const { return font_; }
    void setFont(const Ref<UIFont>& font);
    const Ref<UIColor>& textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);
    const Ref<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(const Ref<UIColor>& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const Ref<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(const Ref<UIColor>& color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment);
    UILineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(UILineBreakMode mode);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(CGFloat size);
    UIBaselineAdjustment baselineAdjustment() const { return baselineAdjustment_; }
    void setBaselineAdjustment(UIBaselineAdjustment adjustment) { baselineAdjustment_ = adjustment; }

    // The rectangle the text takes within bounds for that many lines.
    virtual CGRect textRectForBounds(CGRect bounds, int numberOfLines) const;
    virtual void drawTextInRect(CGRect rect);
    // The ink drawTextInRect(rect) paints, its shadow's too, in the same
    // coordinates (inkInRect, StringDrawing.h); CGRectNull for none.
    CGRect inkForTextInRect(CGRect rect) const;
    // The font the text is drawn with: the label's, shrunk when the label
    // adjusts its size and the text would not fit.
    Ref<UIFont> fontForDrawing() const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return text_; }

private:
    std::string text_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    Ref<UIColor> highlightedTextColor_;
    Ref<UIColor> shadowColor_;
    CGSize shadowOffset_{0, -1};
    UITextAlignment textAlignment_ = UITextAlignment::Left;
    UILineBreakMode lineBreakMode_ = UILineBreakMode::TailTruncation;
    UIBaselineAdjustment baselineAdjustment_ = UIBaselineAdjustment::AlignBaselines;
    int numberOfLines_ = 1;
    CGFloat minimumFontSize_ = 0;
    bool adjustsFontSizeToFitWidth_ = false;
    bool highlighted_ = false;
    bool enabled_ = true;
};

} // namespace zd
