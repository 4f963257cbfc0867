/*
 * Keeps a list of axes that are also its sublayers and links each one to the plot area the set
 * sits in, both when the axes are set and after decoding. The XY form creates its own two axes,
 * finds them again by index, and strokes a border along the edges of its superlayer.
 */
#include "charts/CHAxisSet.h"

#include "charts/CHAxis.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotArea.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYAxis.h"
#include "charts/detail/CHCoding.h"
#include "platform/graphics/CGContext.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHAxisSet>("CHAxisSet");
// An XY axis set reads its two axes from the archive.
const bool registeredXY = detail::registerChartClass<CHAxisSet>("CHXYAxisSet", [] { return make<CHXYAxisSet>(); });
} // namespace

CHAxisSet::CHAxisSet(CGRect frame) : CHLayer(frame) {
    (void)registered;
    (void)registeredXY;
    // A resize has to draw the border again rather than reuse the old picture.
    setNeedsDisplayOnBoundsChange(true);
}

void CHAxisSet::setAxes(std::vector<Ref<CHAxis>> axes) {
    if (axes == axes_) return;
    // The old axes are let go before the new ones are added. An axis in both lists is taken out
    // and added again, so the sublayers follow the new order.
    for (const Ref<CHAxis>& axis : axes_) {
        axis->removeFromSuperlayer();
        axis->setPlotArea(nullptr);
    }
    axes_ = std::move(axes);
    Ref<CHPlotArea> area;
    // The area stays null when the set has no superlayer or sits in something other than a plot
    // area.
    if (CALayer* super = superlayer()) area = cast<CHPlotArea>(super->self<CALayer>());
    for (const Ref<CHAxis>& axis : axes_) {
        addSublayer(axis);
        axis->setPlotArea(area);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void CHAxisSet::setBorderLineStyle(const Ref<CHLineStyle>& style) {
    if (style == borderLineStyle_) return;
    // A copy is kept, so later changes to a mutable style passed in do not reach the set.
    borderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
}

void CHAxisSet::relabelAxes() {
    for (const Ref<CHAxis>& axis : axes_) {
        axis->setNeedsLayout();
        axis->setNeedsRelabel();
    }
}

void CHAxisSet::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeObjects(detail::objectList(axes_), "CHAxisSet.axes");
    coder.encodeObject(borderLineStyle_, "CHAxisSet.borderLineStyle");
}

void CHAxisSet::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    axes_ = detail::decodeHeldLayers<CHAxis>(coder, *this, "CHAxisSet.axes");
    Ref<CHLineStyle> style = coder.decodeObjectOfClass<CHLineStyle>("CHAxisSet.borderLineStyle");
    borderLineStyle_ = style ? style->copy() : nullptr;
    // The plot area that holds this set may have been read first, while the
    // set's axes were still unknown: they are linked to it as setting them
    // would, so that the axes come out the same whichever was read first.
    if (CALayer* super = superlayer())
        if (Ref<CHPlotArea> area = cast<CHPlotArea>(super->self<CALayer>()); area && area->axisSet().get() == this)
            for (const Ref<CHAxis>& axis : axes_) axis->setPlotArea(area);
}

// --- XY --------------------------------------------------------------------------------

CHXYAxisSet::CHXYAxisSet(CGRect frame) : CHAxisSet(frame) {
    auto x = make<CHXYAxis>(frame), y = make<CHXYAxis>(frame);
    x->setCoordinate(CHPlotCoordinate::X);
    x->setTickDirection(CHSignValue::Minus);
    y->setCoordinate(CHPlotCoordinate::Y);
    y->setTickDirection(CHSignValue::Minus);
    // The order matters: xAxis() reads index 0 and yAxis() index 1.
    setAxes({x, y});
}

// Also null when the axis at that index is not a CHXYAxis.
Ref<CHXYAxis> CHXYAxisSet::xAxis() const { return axes().size() > 0 ? cast<CHXYAxis>(axes()[0]) : nullptr; }

Ref<CHXYAxis> CHXYAxisSet::yAxis() const { return axes().size() > 1 ? cast<CHXYAxis>(axes()[1]) : nullptr; }

void CHXYAxisSet::renderAsVectorInContext(CGContext& context) {
    if (isHidden() || !borderLineStyle()) return;
    CHAxisSet::renderAsVectorInContext(context);
    CALayer* super = superlayer();
    if (!super) return;
    // The superlayer's bounds are converted because the stroke is made in this layer's
    // coordinates.
    CGRect border = CHAlignRectToUserSpace(context, super->convertRectToLayer(super->bounds(), this));
    borderLineStyle()->setLineStyleInContext(context);
    context.strokeRect(border);
}

} // namespace zd
