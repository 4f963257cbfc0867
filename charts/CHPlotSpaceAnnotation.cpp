#include "charts/CHPlotSpaceAnnotation.h"

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHExceptions.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHUtilities.h"

namespace zd {

CHPlotSpaceAnnotation::CHPlotSpaceAnnotation(const Ref<CHPlotSpace>& plotSpace, std::vector<NSDecimal> anchorPlotPoint)
    : plotSpace_(plotSpace), anchorPlotPoint_(std::move(anchorPlotPoint)) {
    CHParameterAssertText(plotSpace != nullptr, "newPlotSpace");
    // The token dies with the annotation, so the callback never outlives it.
    mappingObservation_ = NotificationCenter::defaultCenter().observe(
        CHPlotSpaceCoordinateMappingDidChangeNotification, [this](const Notification&) { positionContentLayer(); }, plotSpace);
}

void CHPlotSpaceAnnotation::setAnchorPlotPoint(std::vector<NSDecimal> point) {
    bool same = point.size() == anchorPlotPoint_.size();
    for (size_t i = 0; same && i < point.size(); ++i) same = CHDecimalEquals(point[i], anchorPlotPoint_[i]);
    if (same) return;
    anchorPlotPoint_ = std::move(point);
    positionContentLayer();
}

void CHPlotSpaceAnnotation::positionContentLayer() {
    Ref<CHAnnotationHostLayer> host = annotationHostLayer();
    if (!contentLayer() || !host || anchorPlotPoint_.empty()) return;
    std::vector<NSDecimal> point = anchorPlotPoint_;
    // One value per coordinate; a missing one counts as zero.
    point.resize(2, NSDecimalZero());
    CGPoint p = plotSpace_ ? plotSpace_->plotAreaViewPointForPlotPoint(point) : CGPointZero;
    Ref<CHGraph> graph = plotSpace_ ? plotSpace_->graph() : nullptr;
    Ref<CHPlotAreaFrame> frame = graph ? graph->plotAreaFrame() : nullptr;
    Ref<CHPlotArea> area = frame ? frame->plotArea() : nullptr;
    p = area ? area->convertPointToLayer(p, host.get()) : CGPointZero;
    p.x += displacement().x;
    p.y += displacement().y;
    placeContent(p);
}

} // namespace zd
