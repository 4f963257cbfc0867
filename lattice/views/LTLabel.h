// LTLabel: a one-string label painted wholly by its style chain.
//
// A text link in the chain asks the label for its string, so backgrounds,
// borders and shadows of the style sheet wrap the text (launcher badges,
// photo captions). Without a style it draws nothing and measures zero.
#pragma once

#include "lattice/views/LTView.h"

#include <string>

namespace zd {

class UIFont;

class LTLabel : public LTView {
public:
    explicit LTLabel(CGRect frame = CGRectZero);
    explicit LTLabel(const std::string& text);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // The set font, else the style sheet's, which the label keeps from then on.
    const Ref<UIFont>& font();
    void setFont(const Ref<UIFont>& font);

    std::optional<std::string> textForLayerWithStyle(LTStyle& style) override;
    void drawRect(CGRect rect) override;
    CGSize sizeThatFits(CGSize size) const override;
    std::string visibleText() const override { return text_; }
    std::string accessibilityLabel() const override { return text_; }
    UIAccessibilityTraits accessibilityTraits() const override;

private:
    std::string text_;
    Ref<UIFont> font_;
};

} // namespace zd
