/*
 * Keeps the plots purely as sublayers, with no list of its own, so adding and removing a plot are
 * layer operations and the identifier is the only extra state archived.
 */
#include "charts/CHPlotGroup.h"

#include "charts/CHPlot.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHPlotGroup>("CHPlotGroup");
} // namespace

CHPlotGroup::CHPlotGroup(CGRect frame) : CHLayer(frame) { (void)registered; }

void CHPlotGroup::addPlot(const Ref<CHPlot>& plot) {
    if (plot) addSublayer(plot);
}

void CHPlotGroup::removePlot(const Ref<CHPlot>& plot) {
    // The superlayer test keeps a plot held by another group in place; null is ignored.
    if (plot && plot->superlayer() == this) plot->removeFromSuperlayer();
}


void CHPlotGroup::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeValue(identifier_, "CHPlotGroup.identifier");
}

void CHPlotGroup::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    identifier_ = coder.decodeValue("CHPlotGroup.identifier");
}

} // namespace zd
