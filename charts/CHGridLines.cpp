/*
 * Passes rendering on to one weakly held axis, telling it whether major or minor lines are wanted;
 * once the axis is gone, nothing is drawn.
 */
#include "charts/CHGridLines.h"

#include "charts/CHAxis.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHGridLines>("CHGridLines");
} // namespace

CHGridLines::CHGridLines(CGRect frame) : CHLayer(frame) {
    (void)registered;
    setNeedsDisplayOnBoundsChange(true);
}

// Setting null also asks for a redraw, and that redraw then paints no lines.
void CHGridLines::setAxis(const Ref<CHAxis>& axis) {
    if (axis == axis_.lock()) return;
    axis_ = axis;
    setNeedsDisplay();
}

void CHGridLines::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    if (Ref<CHAxis> a = axis_.lock()) a->drawGridLinesInContext(context, major_);
}

void CHGridLines::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeConditionalObject(axis_.lock(), "CHGridLines.axis");
    coder.encodeBool(major_, "CHGridLines.major");
}

// Keys must match those in encodeWithCoder. The axis is held weakly, so it stays reachable only
// while something else owns it.
void CHGridLines::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    axis_ = coder.decodeObjectOfClass<CHAxis>("CHGridLines.axis");
    major_ = coder.decodeBool("CHGridLines.major");
}

} // namespace zd
