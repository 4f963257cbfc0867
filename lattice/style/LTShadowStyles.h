// Shadows: an outer shadow cast by everything after it in the chain, and an
// inner shadow cast inward from the shape's outline.
//
// One convention holds across the program: a positive vertical offset
// falls downwards on screen. Systems older than "3.2" drew shadows with the
// vertical axis the other way, so the offset is negated there; the version
// is the one the device reports. The outer shadow moves the frame and the
// content frame in to leave room for itself: by half the blur on every side
// and, on the side the shadow falls to, by the offset and the whole blur
// again. Measuring adds the signed offset, drawing its magnitude.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTShadowStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTShadowStyle> styleWithColor(Ref<UIColor> color, CGFloat blur, CGSize offset, Ref<LTStyle> next);

    const Ref<UIColor>& color() const { return color_; }
    void setColor(Ref<UIColor> color) { color_ = std::move(color); }
    CGFloat blur() const { return blur_; }
    void setBlur(CGFloat blur) { blur_ = blur; }
    CGSize offset() const { return offset_; }
    void setOffset(CGSize offset) { offset_ = offset; }

    void draw(LTStyleContext& context) override;
    CGSize addToSize(CGSize size, LTStyleContext& context) override;

    // The room draw() takes from each side of the frame.
    UIEdgeInsets shadowInsets() const;

protected:
    // The vertical offset to give the drawing context on this system.
    CGFloat deviceOffsetHeight() const;

private:
    Ref<UIColor> color_;
    CGFloat blur_ = 0;
    CGSize offset_{};
};

class LTInnerShadowStyle : public LTShadowStyle {
public:
    using LTShadowStyle::LTShadowStyle;
    static Ref<LTInnerShadowStyle> styleWithColor(Ref<UIColor> color, CGFloat blur, CGSize offset, Ref<LTStyle> next);

    void draw(LTStyleContext& context) override;
    // Takes no room: the shadow stays inside the outline.
    CGSize addToSize(CGSize size, LTStyleContext& context) override;
};

} // namespace zd
