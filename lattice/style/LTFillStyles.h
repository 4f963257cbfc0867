// Links that paint inside the shape's outline for the frame: a solid colour,
// a vertical two-colour gradient, and the glossy fill of buttons (the colour
// under a white sheen that ends in a hard step at mid-height). None of them
// changes the geometry.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTSolidFillStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTSolidFillStyle> styleWithColor(Ref<UIColor> color, Ref<LTStyle> next);

    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color_;
};

class LTLinearGradientFillStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTLinearGradientFillStyle> styleWithColor1(Ref<UIColor> color1, Ref<UIColor> color2,
                                                          Ref<LTStyle> next);

    const Ref<UIColor>& color1() const { return color1_; }
    void setColor1(Ref<UIColor> color) { color1_ = std::move(color); }
    const Ref<UIColor>& color2() const { return color2_; }
    void setColor2(Ref<UIColor> color) { color2_ = std::move(color); }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color1_, color2_;
};

class LTReflectiveFillStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTReflectiveFillStyle> styleWithColor(Ref<UIColor> color, Ref<LTStyle> next);
    static Ref<LTReflectiveFillStyle> styleWithColor(Ref<UIColor> color, bool withBottomHighlight, Ref<LTStyle> next);

    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }
    bool withBottomHighlight() const { return withBottomHighlight_; }
    void setWithBottomHighlight(bool on) { withBottomHighlight_ = on; }

    void draw(LTStyleContext& context) override;

private:
    Ref<UIColor> color_;
    bool withBottomHighlight_ = false;
};

} // namespace zd
