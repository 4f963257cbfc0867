#include "charts/CHAxis.h"

#include "charts/CHLineStyle.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHTextLayer.h"
#include "charts/CHFill.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHAxis>("CHAxis");
} // namespace

CHAxis::CHAxis(CGRect frame) : CHLayer(frame) { (void)registered; }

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


void CHAxis::encodeWithCoder(NSCoder& coder) const {
    CHLayer::encodeWithCoder(coder);
    coder.encodeInteger(int(coordinate_), "CHAxis.coordinate");
    coder.encodeObject(plotSpace_, "CHAxis.plotSpace");
    coder.encodeConditionalObject(plotArea_.lock(), "CHAxis.plotArea");
    coder.encodeObject(majorGridLineStyle_, "CHAxis.majorGridLineStyle");
    coder.encodeObject(minorGridLineStyle_, "CHAxis.minorGridLineStyle");
    coder.encodeObjects(detail::objectList(axisLabels_), "CHAxis.axisLabels");
    coder.encodeObject(axisTitle_, "CHAxis.axisTitle");
    coder.encodeObjects(detail::objectList(backgroundLimitBands_), "CHAxis.backgroundLimitBands");
}

void CHAxis::decodeProperties(NSCoder& coder) {
    CHLayer::decodeProperties(coder);
    coordinate_ = CHPlotCoordinate(coder.decodeInteger("CHAxis.coordinate"));
    plotSpace_ = coder.decodeObjectOfClass<CHPlotSpace>("CHAxis.plotSpace");
    plotArea_ = coder.decodeObjectOfClass<CHPlotArea>("CHAxis.plotArea");
    majorGridLineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHAxis.majorGridLineStyle");
    minorGridLineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHAxis.minorGridLineStyle");
    axisLabels_ = detail::decodeList<CHTextLayer>(coder, "CHAxis.axisLabels");
    axisTitle_ = coder.decodeObjectOfClass<CHTextLayer>("CHAxis.axisTitle");
    backgroundLimitBands_ = detail::decodeList<CHFill>(coder, "CHAxis.backgroundLimitBands");
    needsRelabel_ = true;
}

} // namespace zd
