// Links that stroke the shape's outline (or its edges) and then move the
// frame in by the line width, so the links after them paint inside the
// border: one colour, an etched line over a lighter one, one colour per
// edge, a bevel lit from a direction, and a vertical gradient.
#pragma once

#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyle.h"

namespace zd {

class LTSolidBorderStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTSolidBorderStyle> styleWithColor(Ref<UIColor> color, CGFloat width, Ref<LTStyle> next);

    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color_;
    CGFloat width_ = 1;
};

// An etched edge: the main line with a light line one point lower under it.
class LTHighlightBorderStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTHighlightBorderStyle> styleWithColor(Ref<UIColor> color, Ref<UIColor> highlightColor, CGFloat width,
                                                      Ref<LTStyle> next);

    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }
    const Ref<UIColor>& highlightColor() const { return highlightColor_; }
    void setHighlightColor(Ref<UIColor> color) { highlightColor_ = std::move(color); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color_, highlightColor_;
    CGFloat width_ = 1;
};

// Each edge in its own colour; an edge without one is not drawn and keeps
// its side of the frame.
class LTFourBorderStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTFourBorderStyle> styleWithTop(Ref<UIColor> top, Ref<UIColor> right, Ref<UIColor> bottom,
                                               Ref<UIColor> left, CGFloat width, Ref<LTStyle> next);
    static Ref<LTFourBorderStyle> styleWithTop(Ref<UIColor> top, CGFloat width, Ref<LTStyle> next);
    static Ref<LTFourBorderStyle> styleWithRight(Ref<UIColor> right, CGFloat width, Ref<LTStyle> next);
    static Ref<LTFourBorderStyle> styleWithBottom(Ref<UIColor> bottom, CGFloat width, Ref<LTStyle> next);
    static Ref<LTFourBorderStyle> styleWithLeft(Ref<UIColor> left, CGFloat width, Ref<LTStyle> next);

    const Ref<UIColor>& top() const { return top_; }
    void setTop(Ref<UIColor> color) { top_ = std::move(color); }
    const Ref<UIColor>& right() const { return right_; }
    void setRight(Ref<UIColor> color) { right_ = std::move(color); }
    const Ref<UIColor>& bottom() const { return bottom_; }
    void setBottom(Ref<UIColor> color) { bottom_ = std::move(color); }
    const Ref<UIColor>& left() const { return left_; }
    void setLeft(Ref<UIColor> color) { left_ = std::move(color); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> top_, right_, bottom_, left_;
    CGFloat width_ = 1;
};

// Edges facing the light (degrees counter-clockwise from the right; 90 is
// from above) take the highlight, the others the shadow.
class LTBevelBorderStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTBevelBorderStyle> styleWithHighlight(Ref<UIColor> highlight, Ref<UIColor> shadow, CGFloat width,
                                                      int lightSource, Ref<LTStyle> next);
    // The colour's highlight and shadow tones, lit from the default direction.
    static Ref<LTBevelBorderStyle> styleWithColor(const Ref<UIColor>& color, CGFloat width, Ref<LTStyle> next);

    const Ref<UIColor>& highlight() const { return highlight_; }
    void setHighlight(Ref<UIColor> color) { highlight_ = std::move(color); }
    const Ref<UIColor>& shadow() const { return shadow_; }
    void setShadow(Ref<UIColor> color) { shadow_ = std::move(color); }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }
    int lightSource() const { return lightSource_; }
    void setLightSource(int degrees) { lightSource_ = degrees; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> highlight_, shadow_;
    CGFloat width_ = 1;
    int lightSource_ = kDefaultLightSource;
};

class LTLinearGradientBorderStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTLinearGradientBorderStyle> styleWithColor1(Ref<UIColor> color1, Ref<UIColor> color2, CGFloat width,
                                                            Ref<LTStyle> next);
    static Ref<LTLinearGradientBorderStyle> styleWithColor1(Ref<UIColor> color1, CGFloat location1,
                                                            Ref<UIColor> color2, CGFloat location2, CGFloat width,
                                                            Ref<LTStyle> next);

    const Ref<UIColor>& color1() const { return color1_; }
    void setColor1(Ref<UIColor> color) { color1_ = std::move(color); }
    const Ref<UIColor>& color2() const { return color2_; }
    void setColor2(Ref<UIColor> color) { color2_ = std::move(color); }
    CGFloat location1() const { return location1_; }
    void setLocation1(CGFloat location) { location1_ = location; }
    CGFloat location2() const { return location2_; }
    void setLocation2(CGFloat location) { location2_ = location; }
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color1_, color2_;
    CGFloat location1_ = 0, location2_ = 1;
    CGFloat width_ = 1;
};

} // namespace zd
