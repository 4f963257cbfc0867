/*
 * Supplies the two-dimensional parts of a graph: a plot space carrying the graph's two scale
 * types, and an axis set whose x and y axes both use the default plot space.
 */
#include "charts/CHXYGraph.h"

#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
// There is no default constructor, so a factory is passed in; its linear scales are placeholders
// that decodeProperties overwrites.
const bool registered = detail::registerChartClass<CHXYGraph>(
    "CHXYGraph", [] { return make<CHXYGraph>(CHScaleKind::Linear, CHScaleKind::Linear); });
} // namespace

CHXYGraph::CHXYGraph(CHScaleKind xScaleType, CHScaleKind yScaleType) : xScaleType_(xScaleType), yScaleType_(yScaleType) {
    (void)registered;
}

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


void CHXYGraph::encodeWithCoder(NSCoder& coder) const {
    CHGraph::encodeWithCoder(coder);
    coder.encodeInteger(int(xScaleType_), "CHXYGraph.xScaleType");
    coder.encodeInteger(int(yScaleType_), "CHXYGraph.yScaleType");
}

void CHXYGraph::decodeProperties(NSCoder& coder) {
    CHGraph::decodeProperties(coder);
    // The enumerators are archived as plain numbers, so renumbering CHScaleKind would change the
    // meaning of existing archives.
    xScaleType_ = CHScaleKind(coder.decodeInteger("CHXYGraph.xScaleType"));
    yScaleType_ = CHScaleKind(coder.decodeInteger("CHXYGraph.yScaleType"));
}

} // namespace zd
