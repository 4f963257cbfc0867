// Links that only move the geometry for the links after them: an inset of
// the frame, a box's padding of the content frame (its margin, minimum size
// and position are read by text layout and controls), and the shape that
// fills, borders and clips follow from then on.
#pragma once

#include "lattice/style/LTStyle.h"

namespace zd {

class LTShape;

class LTInsetStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTInsetStyle> styleWithInset(UIEdgeInsets inset, Ref<LTStyle> next);

    UIEdgeInsets inset() const { return inset_; }
    void setInset(UIEdgeInsets inset) { inset_ = inset; }

    void draw(LTStyleContext& context) override;
    UIEdgeInsets addToInsets(UIEdgeInsets insets, CGSize size) override;

private:
    UIEdgeInsets inset_{};
};

class LTBoxStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTBoxStyle> styleWithMargin(UIEdgeInsets margin, Ref<LTStyle> next);
    static Ref<LTBoxStyle> styleWithPadding(UIEdgeInsets padding, Ref<LTStyle> next);
    static Ref<LTBoxStyle> styleWithFloats(int position, Ref<LTStyle> next);
    static Ref<LTBoxStyle> styleWithMargin(UIEdgeInsets margin, UIEdgeInsets padding, Ref<LTStyle> next);
    static Ref<LTBoxStyle> styleWithMargin(UIEdgeInsets margin, UIEdgeInsets padding, CGSize minSize, int position,
                                           Ref<LTStyle> next);

    UIEdgeInsets margin() const { return margin_; }
    void setMargin(UIEdgeInsets margin) { margin_ = margin; }
    UIEdgeInsets padding() const { return padding_; }
    void setPadding(UIEdgeInsets padding) { padding_ = padding; }
    CGSize minSize() const { return minSize_; }
    void setMinSize(CGSize size) { minSize_ = size; }
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

    void draw(LTStyleContext& context) override;
    CGSize addToSize(CGSize size, LTStyleContext& context) override;

private:
    UIEdgeInsets margin_{}, padding_{};
    CGSize minSize_{};
    int position_ = 0;
};

class LTShapeStyle : public LTStyle {
public:
    using LTStyle::LTStyle;
    static Ref<LTShapeStyle> styleWithShape(Ref<LTShape> shape, Ref<LTStyle> next);

    const Ref<LTShape>& shape() const { return shape_; }
    void setShape(Ref<LTShape> shape) { shape_ = std::move(shape); }

    void draw(LTStyleContext& context) override;
    UIEdgeInsets addToInsets(UIEdgeInsets insets, CGSize size) override;
    // The rest of the chain's size plus the shape's insets for it.
    CGSize addToSize(CGSize size, LTStyleContext& context) override;

private:
    UIEdgeInsets shapeInsets(CGSize size) const;

    Ref<LTShape> shape_;
};

} // namespace zd
