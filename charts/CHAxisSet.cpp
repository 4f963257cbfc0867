#include "charts/CHAxisSet.h"

#include "charts/CHAxis.h"
#include "charts/CHLineStyle.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHAxisSet>("CHAxisSet");
// An XY axis set reads its two axes from the archive.
const bool registeredXY = detail::registerChartClass<CHAxisSet>("CHXYAxisSet", [] { return make<CHXYAxisSet>(); });
} // namespace

CHAxisSet::CHAxisSet(CGRect frame) : CHLayer(frame) {
    (void)registered;
    (void)registeredXY;
    setNeedsDisplayOnBoundsChange(true);
}

void CHAxisSet::setAxes(std::vector<Ref<CHAxis>> axes) {
    for (const Ref<CHAxis>& axis : axes_) axis->removeFromSuperlayer();
    axes_ = std::move(axes);
    for (const Ref<CHAxis>& axis : axes_) addSublayer(axis);
    setNeedsLayout();
}

void CHAxisSet::setBorderLineStyle(const Ref<CHLineStyle>& style) {
    if (style == borderLineStyle_) return;
    borderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
}

void CHAxisSet::relabelAxes() {
    for (const Ref<CHAxis>& axis : axes_) axis->relabel();
}

CHXYAxisSet::CHXYAxisSet(CGRect frame) : CHAxisSet(frame) {
    auto x = make<CHAxis>(frame), y = make<CHAxis>(frame);
    x->setCoordinate(CHPlotCoordinate::X);
    y->setCoordinate(CHPlotCoordinate::Y);
    setAxes({x, y});
}


void CHAxisSet::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeObjects(detail::objectList(axes_), "CHAxisSet.axes");
    coder.encodeObject(borderLineStyle_, "CHAxisSet.borderLineStyle");
}

void CHAxisSet::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    axes_ = detail::decodeList<CHAxis>(coder, "CHAxisSet.axes");
    borderLineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHAxisSet.borderLineStyle");
}

} // namespace zd
