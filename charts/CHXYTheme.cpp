/*
 * Gives XY themes their common ground: the default graph class, a factory for padded graphs, and
 * axis styling that derived themes pass their own line and text styles to. The factory sets
 * padding and ranges before it applies the theme, so whatever the theme sets itself has the last
 * word.
 */
#include "charts/CHXYTheme.h"

#include "charts/CHAxis.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotRange.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYPlotSpace.h"

namespace zd {

CHXYTheme::CHXYTheme() { setGraphClass("CHXYGraph"); }

Ref<CHGraph> CHXYTheme::newGraph() {
    // An empty graph class falls back to CHXYGraph; if no graph can be made, the caller gets null.
    Ref<CHGraph> graph = makeGraphOfClass(graphClass().empty() ? "CHXYGraph" : graphClass(), CGRectMake(0, 0, 200, 200));
    if (!graph) return nullptr;
    graph->setPaddingLeft(60);
    graph->setPaddingTop(60);
    graph->setPaddingRight(60);
    graph->setPaddingBottom(60);
    // A default plot space of another class keeps its own ranges.
    if (auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace())) {
        space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromDouble(-1.0), CHDecimalFromDouble(1.0)));
        space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromDouble(-1.0), CHDecimalFromDouble(1.0)));
    }
    applyThemeToGraph(*graph);
    return graph;
}

void CHXYTheme::applyThemeToAxis(CHAxis& axis, const Ref<CHLineStyle>& majorLineStyle,
                                 const Ref<CHLineStyle>& minorLineStyle, const Ref<CHTextStyle>& textStyle,
                                 const Ref<CHTextStyle>& minorTickTextStyle) {
    axis.setLabelingPolicy(CHLabelingPolicy::FixedStep);
    axis.setMajorIntervalLength(CHDecimalFromDouble(0.5));
    // Only a CHXYAxis has a crossing value to set; other axes still get the rest of the styling.
    if (auto* xy = dynamic_cast<CHXYAxis*>(&axis)) xy->setOrthogonalCoordinateDecimal(CHDecimalFromInteger(0));
    axis.setTickDirection(CHSignValue::None);
    // Four minor ticks cut each 0.5 step into five parts of 0.1.
    axis.setMinorTicksPerInterval(4);
    axis.setMajorTickLineStyle(majorLineStyle);
    axis.setMinorTickLineStyle(minorLineStyle);
    axis.setAxisLineStyle(majorLineStyle);
    axis.setMajorTickLength(7.0);
    axis.setMinorTickLength(5.0);
    axis.setLabelTextStyle(textStyle);
    axis.setMinorTickLabelTextStyle(minorTickTextStyle);
    axis.setTitleTextStyle(textStyle);
}

} // namespace zd
