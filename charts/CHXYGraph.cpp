#include "charts/CHXYGraph.h"

#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHXYPlotSpace.h"

namespace zd {

Ref<CHXYGraph> CHXYGraph::graphWithFrame(CGRect frame, CHScaleKind xScaleType, CHScaleKind yScaleType) {
    auto graph = make<CHXYGraph>(xScaleType, yScaleType);
    graph->initWithFrame(frame);
    return graph;
}

Ref<CHPlotSpace> CHXYGraph::newPlotSpace() {
    auto space = make<CHXYPlotSpace>();
    space->setXScaleType(xScaleType_);
    space->setYScaleType(yScaleType_);
    return space;
}

Ref<CHAxisSet> CHXYGraph::newAxisSet() {
    auto axes = make<CHXYAxisSet>(bounds());
    axes->xAxis()->setPlotSpace(defaultPlotSpace());
    axes->yAxis()->setPlotSpace(defaultPlotSpace());
    return axes;
}

} // namespace zd
