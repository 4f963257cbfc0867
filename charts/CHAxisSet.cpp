#include "charts/CHAxisSet.h"

#include "charts/CHAxis.h"
#include "charts/CHLineStyle.h"

namespace zd {

CHAxisSet::CHAxisSet(CGRect frame) : CHLayer(frame) { setNeedsDisplayOnBoundsChange(true); }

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

} // namespace zd
