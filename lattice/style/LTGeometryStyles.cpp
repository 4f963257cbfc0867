/*
 * Adjusts the rectangles and the shape that later links of a style chain work with, and reports
 * the matching insets and sizes for layout. Drawing passes one mutable context down the chain, so
 * a link affects only what comes after it. Measuring mirrors this: insets accumulate as they are
 * handed on, while sizes grow by padding and by the shape's own insets.
 */
#include "lattice/style/LTGeometryStyles.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"

namespace zd {

namespace {

UIEdgeInsets sum(UIEdgeInsets a, UIEdgeInsets b) {
    return {a.top + b.top, a.left + b.left, a.bottom + b.bottom, a.right + b.right};
}

} // namespace

Ref<LTInsetStyle> LTInsetStyle::styleWithInset(UIEdgeInsets inset, Ref<LTStyle> next) {
    auto style = make<LTInsetStyle>(std::move(next));
    style->setInset(inset);
    return style;
}

void LTInsetStyle::draw(LTStyleContext& context) {
    // The reduced frame stays in the context; it isn't put back after the later links have drawn.
    context.setFrame(LTRectInset(context.frame(), inset_));
    drawNext(context);
}

UIEdgeInsets LTInsetStyle::addToInsets(UIEdgeInsets insets, CGSize size) {
    return LTStyle::addToInsets(sum(insets, inset_), size);
}

Ref<LTBoxStyle> LTBoxStyle::styleWithMargin(UIEdgeInsets margin, Ref<LTStyle> next) {
    auto style = make<LTBoxStyle>(std::move(next));
    style->setMargin(margin);
    return style;
}

Ref<LTBoxStyle> LTBoxStyle::styleWithPadding(UIEdgeInsets padding, Ref<LTStyle> next) {
    auto style = make<LTBoxStyle>(std::move(next));
    style->setPadding(padding);
    return style;
}

Ref<LTBoxStyle> LTBoxStyle::styleWithFloats(int position, Ref<LTStyle> next) {
    auto style = make<LTBoxStyle>(std::move(next));
    style->setPosition(position);
    return style;
}

Ref<LTBoxStyle> LTBoxStyle::styleWithMargin(UIEdgeInsets margin, UIEdgeInsets padding, Ref<LTStyle> next) {
    auto style = styleWithMargin(margin, std::move(next));
    style->setPadding(padding);
    return style;
}

// Each overload builds on the shorter one, so next is moved along and attached once, by the
// innermost call.
Ref<LTBoxStyle> LTBoxStyle::styleWithMargin(UIEdgeInsets margin, UIEdgeInsets padding, CGSize minSize, int position,
                                            Ref<LTStyle> next) {
    auto style = styleWithMargin(margin, padding, std::move(next));
    style->setMinSize(minSize);
    style->setPosition(position);
    return style;
}

void LTBoxStyle::draw(LTStyleContext& context) {
    // Padding moves only the content frame, so a fill that follows still covers the full frame.
    context.setContentFrame(LTRectInset(context.contentFrame(), padding_));
    drawNext(context);
}

CGSize LTBoxStyle::addToSize(CGSize size, LTStyleContext& context) {
    // Padding is added before the size is handed on: 100 wide with 10 left and right goes on as
    // 120.
    size.width += padding_.left + padding_.right;
    size.height += padding_.top + padding_.bottom;
    return LTStyle::addToSize(size, context);
}

Ref<LTShapeStyle> LTShapeStyle::styleWithShape(Ref<LTShape> shape, Ref<LTStyle> next) {
    auto style = make<LTShapeStyle>(std::move(next));
    style->setShape(std::move(shape));
    return style;
}

UIEdgeInsets LTShapeStyle::shapeInsets(CGSize size) const { return shape_ ? shape_->insetsForSize(size) : UIEdgeInsets{}; }

void LTShapeStyle::draw(LTStyleContext& context) {
    // The insets are worked out from the full frame but taken off the content frame, which earlier
    // padding may already have reduced.
    context.setContentFrame(LTRectInset(context.contentFrame(), shapeInsets(context.frame().size)));
    // A shape link without a shape leaves the one in force.
    if (shape_) context.setShape(shape_);
    drawNext(context);
}

UIEdgeInsets LTShapeStyle::addToInsets(UIEdgeInsets insets, CGSize size) {
    return LTStyle::addToInsets(sum(insets, shapeInsets(size)), size);
}

CGSize LTShapeStyle::addToSize(CGSize size, LTStyleContext& context) {
    // At the end of a chain the shape measures as its insets alone.
    CGSize inner = next() ? next()->addToSize(size, context) : CGSizeZero;
    // Insets can depend on size, so the later links are measured first. An inner size of 50 by 20
    // with insets of 5 at the sides and 3 above and below gives 60 by 26.
    const UIEdgeInsets insets = shapeInsets(inner);
    inner.width += insets.left + insets.right;
    inner.height += insets.top + insets.bottom;
    return inner;
}

} // namespace zd
