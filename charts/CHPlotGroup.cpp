#include "charts/CHPlotGroup.h"

#include "charts/CHPlot.h"

namespace zd {

void CHPlotGroup::addPlot(const Ref<CHPlot>& plot) {
    if (plot) addSublayer(plot);
}

void CHPlotGroup::removePlot(const Ref<CHPlot>& plot) {
    if (plot && plot->superlayer() == this) plot->removeFromSuperlayer();
}

} // namespace zd
