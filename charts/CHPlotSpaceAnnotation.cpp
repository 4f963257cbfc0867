/*
 * Keeps a content layer placed over a data point by mapping the anchor through the plot space,
 * then from the plot area into the host layer. Positioning runs again when the anchor changes and
 * when the space announces a new mapping. Construction and decoding both end in observePlotSpace,
 * which sets up that second trigger.
 */
#include "charts/CHPlotSpaceAnnotation.h"

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHExceptions.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
// The explicit factory picks the decoding constructor, because the other one demands a plot space
// that is not known until decodeProperties runs.
const bool registered = detail::registerChartClass<CHPlotSpaceAnnotation>(
    "CHPlotSpaceAnnotation", [] { return make<CHPlotSpaceAnnotation>(CHAnnotation::ForDecoding{}); });
} // namespace

CHPlotSpaceAnnotation::CHPlotSpaceAnnotation(const Ref<CHPlotSpace>& plotSpace, std::vector<NSDecimal> anchorPlotPoint)
    : plotSpace_(plotSpace), anchorPlotPoint_(std::move(anchorPlotPoint)) {
    (void)registered;
    CHParameterAssertText(plotSpace != nullptr, "newPlotSpace");
    observePlotSpace();
}

void CHPlotSpaceAnnotation::observePlotSpace() {
    // Dropping the old token first means a null space leaves no subscription behind.
    mappingObservation_.reset();
    if (!plotSpace_) return;
    // The token dies with the annotation, so the callback never outlives it.
    mappingObservation_ = NotificationCenter::defaultCenter().observe(
        CHPlotSpaceCoordinateMappingDidChangeNotification, [this](const Notification&) { positionContentLayer(); }, plotSpace_);
}

void CHPlotSpaceAnnotation::setAnchorPlotPoint(std::vector<NSDecimal> point) {
    // A different count makes the points unequal at once, and the loop then never runs, so it
    // cannot index past the shorter vector.
    bool same = point.size() == anchorPlotPoint_.size();
    for (size_t i = 0; same && i < point.size(); ++i) same = CHDecimalEquals(point[i], anchorPlotPoint_[i]);
    if (same) return;
    anchorPlotPoint_ = std::move(point);
    positionContentLayer();
}

void CHPlotSpaceAnnotation::positionContentLayer() {
    Ref<CHAnnotationHostLayer> host = annotationHostLayer();
    if (!contentLayer() || !host || anchorPlotPoint_.empty()) return;
    // Works on a copy, so the stored anchor keeps its own count: {3} is mapped as {3, 0} and {3,
    // 4, 5} as {3, 4}.
    std::vector<NSDecimal> point = anchorPlotPoint_;
    // One value per coordinate; a missing one counts as zero.
    point.resize(2, NSDecimalZero());
    CGPoint p = plotSpace_ ? plotSpace_->plotAreaViewPointForPlotPoint(point) : CGPointZero;
    Ref<CHGraph> graph = plotSpace_ ? plotSpace_->graph() : nullptr;
    Ref<CHPlotAreaFrame> frame = graph ? graph->plotAreaFrame() : nullptr;
    Ref<CHPlotArea> area = frame ? frame->plotArea() : nullptr;
    // Conversion comes before the displacement, which is therefore measured in the host layer's
    // coordinates. Without a plot area the content falls back to the host's origin plus the
    // displacement.
    p = area ? area->convertPointToLayer(p, host.get()) : CGPointZero;
    p.x += displacement().x;
    p.y += displacement().y;
    placeContent(p);
}


void CHPlotSpaceAnnotation::encodeWithCoder(NSCoder& coder) const {
    CHAnnotation::encodeWithCoder(coder);
    Array point;
    for (const NSDecimal& value : anchorPlotPoint_) point.push_back(CHDecimalNumber(value));
    coder.encodeValue(Value(std::move(point)), "CHPlotSpaceAnnotation.anchorPlotPoint");
    coder.encodeConditionalObject(plotSpace_, "CHPlotSpaceAnnotation.plotSpace");
}

void CHPlotSpaceAnnotation::decodeProperties(NSCoder& coder) {
    CHAnnotation::decodeProperties(coder);
    anchorPlotPoint_.clear();
    Value point = coder.decodeValue("CHPlotSpaceAnnotation.anchorPlotPoint");
    if (point.isArray())
        for (const Value& value : point.array()) anchorPlotPoint_.push_back(CHDecimalFromNumber(value));
    plotSpace_ = coder.decodeObjectOfClass<CHPlotSpace>("CHPlotSpaceAnnotation.plotSpace");
    // The members were written directly, so the subscription must be made here, after plotSpace_
    // is set.
    observePlotSpace();
}

} // namespace zd
