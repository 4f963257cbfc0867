// LTSearchlightLabel: a one-line label whose text can shimmer.
//
// While animating, a soft spotlight sweeps across the text from left to
// right every two seconds or so, showing the text under it in a brighter
// colour; after each sweep the text rests for a moment. The text is drawn
// through the platform's text drawing, so any UTF-8 text shows as written.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/UIView.h"

#include <string>

namespace zd {

class CGContext;
class CGImage;
class Timer;
class UIColor;
class UIFont;

class LTSearchlightLabel : public UIView {
public:
    // The spotlight moves this much of the text's width every tick.
    static constexpr double TickSeconds = 1.0 / 32;
    static constexpr double Step = 0.040625;

    explicit LTSearchlightLabel(CGRect frame = CGRectZero);
    ~LTSearchlightLabel() override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Ref<UIFont>& font() const { return font_; }
    void setFont(const Ref<UIFont>& font);
    const Ref<UIColor>& textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);
    const Ref<UIColor>& spotlightColor() const { return spotlightColor_; }
    void setSpotlightColor(const Ref<UIColor>& color);
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment);

    bool isAnimating() const { return timer_ != nullptr; }
    void startAnimating();
    void stopAnimating();
    // Where the spotlight stands, as a fraction of the text's width.
    double spotlightPoint() const { return spotlightPoint_; }
    void updateSpotlight();

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    bool isAccessibilityElement() const override { return true; }
    std::string accessibilityLabel() const override { return text_; }
    UIAccessibilityTraits accessibilityTraits() const override;
    std::string visibleText() const override { return text_; }

private:
    void newMask();
    void releaseMask();
    Ref<CGImage> newSpotlightMask(CGRect rect, CGPoint origin, CGFloat radius);

    std::string text_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    Ref<UIColor> spotlightColor_;
    UITextAlignment textAlignment_ = UITextAlignment::Left;
    Ref<Timer> timer_;
    double spotlightPoint_ = 0;
    Ref<CGContext> maskContext_;
};

} // namespace zd
