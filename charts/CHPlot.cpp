#include "charts/CHPlot.h"

#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpace.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHPlot>("CHPlot");
} // namespace

CHPlot::CHPlot(CGRect frame) : CHAnnotationHostLayer(frame) { (void)registered; }

void CHPlot::setPlotSpace(const Ref<CHPlotSpace>& plotSpace) {
    if (plotSpace == plotSpace_) return;
    plotSpace_ = plotSpace;
    setNeedsDisplay();
}

Ref<CHPlotRange> CHPlot::plotRangeForCoordinate(CHPlotCoordinate) const { return nullptr; }


void CHPlot::encodeWithCoder(NSCoder& coder) const {
    CHAnnotationHostLayer::encodeWithCoder(coder);
    coder.encodeValue(identifier_, "CHPlot.identifier");
    coder.encodeObject(plotSpace_, "CHPlot.plotSpace");
}

void CHPlot::decodeProperties(NSCoder& coder) {
    CHAnnotationHostLayer::decodeProperties(coder);
    identifier_ = coder.decodeValue("CHPlot.identifier");
    plotSpace_ = coder.decodeObjectOfClass<CHPlotSpace>("CHPlot.plotSpace");
}

} // namespace zd
