/*
 * Draws a chart layer's fill and stroked border, and supplies the paths that clip the layer and
 * its sublayers to that border. The stroke's centre line runs half a line width inside the bounds,
 * and the outer and inner masking paths follow the two edges of the stroke. Each path is built on
 * first request and then kept, so a changed line width has to drop them. Rendering fills the outer
 * path first and strokes the border over it.
 */
#include "charts/CHBorderedLayer.h"

#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHUtilities.h"
#include "platform/graphics/CGContext.h"
#include "charts/detail/CHCoding.h"

#include <algorithm>

namespace zd {

namespace {

const bool registered = detail::registerChartClass<CHBorderedLayer>("CHBorderedLayer");
// Written as a negated test so that a NaN radius also counts as not positive and gives square
// corners.
bool notPositive(CGFloat value) { return !(value > 0); }
} // namespace

CHBorderedLayer::CHBorderedLayer(CGRect frame) : CHAnnotationHostLayer(frame) {
    (void)registered;
    setMasksToBorder(true);
    setNeedsDisplayOnBoundsChange(true);
}

CGFloat CHBorderedLayer::lineWidth() const { return borderLineStyle_ ? borderLineStyle_->lineWidth() : 0; }

void CHBorderedLayer::setBorderLineStyle(const Ref<CHLineStyle>& style) {
    if (style == borderLineStyle_) return;
    CGFloat newWidth = style ? style->lineWidth() : 0;
    // lineWidth() still reads the old style here, so this comparison must come before the
    // assignment. A missing style counts as width 0, and a style of equal width keeps the cached
    // paths.
    if (newWidth != lineWidth()) dropBorderPaths();
    borderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
}

void CHBorderedLayer::setFill(const Ref<CHFill>& fill) {
    if (fill == fill_) return;
    fill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
}

void CHBorderedLayer::sublayerMargin(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const {
    CHAnnotationHostLayer::sublayerMargin(left, top, right, bottom);
    if (!borderLineStyle_) return;
    CGFloat inset = borderLineStyle_->lineWidth() / 2;
    *left += inset;
    *top += inset;
    *right += inset;
    *bottom += inset;
}

// The corner radius belongs to the stroke's centre line, so the outer edge is half a width
// rounder: radius 10 with width 4 gives 12, capped at half the shorter side.
std::optional<CGPath> CHBorderedLayer::maskingPath() {
    if (!masksToBounds()) return std::nullopt;
    if (outerBorderPath()) return outerBorderPath();
    CGRect b = bounds();
    CGFloat w = lineWidth(), r = cornerRadius();
    CGPath path;
    // The outer edge of the rounded stroke.
    if (notPositive(r)) path.addRect(b);
    else path = CreateRoundedRectPath(b, std::min({r + w / 2, b.size.width / 2, b.size.height / 2}));
    setOuterBorderPath(std::move(path));
    return outerBorderPath();
}

// Counterpart for the inner edge: the bounds shrink by the full line width, and radius 10 with
// width 4 becomes 8.
std::optional<CGPath> CHBorderedLayer::sublayerMaskingPath() {
    if (!masksToBorder()) return std::nullopt;
    if (innerBorderPath()) return innerBorderPath();
    CGFloat w = lineWidth(), r = cornerRadius();
    CGRect inner = CGRectInset(bounds(), w, w);
    CGPath path;
    // The inner edge of the rounded stroke.
    if (notPositive(r)) path.addRect(inner);
    else path = CreateRoundedRectPath(inner, std::min({r - w / 2, inner.size.width / 2, inner.size.height / 2}));
    setInnerBorderPath(std::move(path));
    return innerBorderPath();
}

void CHBorderedLayer::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    CHAnnotationHostLayer::renderAsVectorInContext(context);

    // The fill covers what the outer masking path does, which needs
    // masksToBounds to give a path.
    bool masks = masksToBounds();
    setMasksToBounds(true);
    context.beginPath();
    if (auto path = maskingPath()) context.addPath(*path);
    if (fill_) fill_->fillPathInContext(context);
    // Put back before the early return below, so rendering leaves the layer's own setting
    // unchanged.
    setMasksToBounds(masks);

    if (!borderLineStyle_) return;
    CGFloat inset = borderLineStyle_->lineWidth() * 0.5;
    CGRect border = CGRectInset(bounds(), inset, inset);
    borderLineStyle_->setLineStyleInContext(context);
    CGFloat r = cornerRadius();
    if (notPositive(r)) {
        context.strokeRect(border);
    } else {
        context.beginPath();
        // The cap keeps opposite corners from overlapping: a 30 by 10 border with radius 8 is
        // drawn with 5.
        AddRoundedRectPath(context, border, std::min({r, border.size.width / 2, border.size.height / 2}));
        context.strokePath();
    }
}


void CHBorderedLayer::encodeWithCoder(NSCoder& coder) const {
    CHAnnotationHostLayer::encodeWithCoder(coder);
    coder.encodeObject(borderLineStyle_, "CHBorderedLayer.borderLineStyle");
    coder.encodeObject(fill_, "CHBorderedLayer.fill");
}

void CHBorderedLayer::decodeProperties(NSCoder& coder) {
    CHAnnotationHostLayer::decodeProperties(coder);
    Ref<CHLineStyle> style = coder.decodeObjectOfClass<CHLineStyle>("CHBorderedLayer.borderLineStyle");
    borderLineStyle_ = style ? style->copy() : nullptr;
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHBorderedLayer.fill");
    fill_ = fill ? fill->copy() : nullptr;
}

} // namespace zd
