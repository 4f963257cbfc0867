#include "charts/CHAxis.h"

#include "charts/CHLineStyle.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHTextLayer.h"

namespace zd {

CHAxis::CHAxis(CGRect frame) : CHLayer(frame) {}

void CHAxis::setPlotSpace(const Ref<CHPlotSpace>& plotSpace) {
    if (plotSpace == plotSpace_) return;
    plotSpace_ = plotSpace;
    setNeedsRelabel();
}

void CHAxis::updatePlotAreaLayers(int layerType) {
    if (Ref<CHPlotArea> area = plotArea()) area->updateAxisSetLayersForType(CHPlotAreaLayerType(layerType));
}

void CHAxis::setMajorGridLineStyle(const Ref<CHLineStyle>& style) {
    if (style == majorGridLineStyle_) return;
    majorGridLineStyle_ = style ? style->copy() : nullptr;
    updatePlotAreaLayers(int(CHPlotAreaLayerType::AxisMajorGridLines));
}

void CHAxis::setMinorGridLineStyle(const Ref<CHLineStyle>& style) {
    if (style == minorGridLineStyle_) return;
    minorGridLineStyle_ = style ? style->copy() : nullptr;
    updatePlotAreaLayers(int(CHPlotAreaLayerType::AxisMinorGridLines));
}

void CHAxis::setAxisLabels(std::vector<Ref<CHTextLayer>> labels) {
    axisLabels_ = std::move(labels);
    updatePlotAreaLayers(int(CHPlotAreaLayerType::AxisLabels));
}

void CHAxis::setAxisTitle(const Ref<CHTextLayer>& title) {
    if (title == axisTitle_) return;
    axisTitle_ = title;
    updatePlotAreaLayers(int(CHPlotAreaLayerType::AxisTitles));
}

} // namespace zd
