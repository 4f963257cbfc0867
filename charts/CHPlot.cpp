#include "charts/CHPlot.h"

#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpace.h"

namespace zd {

CHPlot::CHPlot(CGRect frame) : CHAnnotationHostLayer(frame) {}

void CHPlot::setPlotSpace(const Ref<CHPlotSpace>& plotSpace) {
    if (plotSpace == plotSpace_) return;
    plotSpace_ = plotSpace;
    setNeedsDisplay();
}

Ref<CHPlotRange> CHPlot::plotRangeForCoordinate(CHPlotCoordinate) const { return nullptr; }

} // namespace zd
