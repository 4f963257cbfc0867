// The six layers a plot area stacks, by the type that names each.
#pragma once

namespace zd {

enum class CHPlotAreaLayerType : int {
    AxisMinorGridLines = 0,
    AxisMajorGridLines = 1,
    AxisLines = 2,
    Plots = 3,
    AxisLabels = 4,
    AxisTitles = 5,
};

} // namespace zd
