/*
 * Gives the neutral base behaviour that concrete plot spaces build on. The four pointer event
 * methods ask the delegate and turn its optional answer into the handled flag of the responder
 * interface, without changing the space. The mapping, range and scale calls do nothing or return
 * neutral values until a subclass overrides them. Archiving covers the graph link, the identifier
 * and the interaction flag.
 */
#include "charts/CHPlotSpace.h"

#include "charts/CHPlotRange.h"
#include "charts/CHGraph.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
const bool registered = detail::registerChartClass<CHPlotSpace>("CHPlotSpace");
} // namespace

CHPlotSpace::CHPlotSpace() { (void)registered; }

bool CHPlotSpace::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    if (!delegate_) return false;
    std::optional<bool> handle = delegate_->plotSpaceShouldHandlePointingDeviceDownEvent(*this, event, point);
    // Only an explicit false from the delegate yields true here. With nullopt or true the result
    // is false, the same as with no delegate, so the event stays unhandled.
    return handle && !*handle;
}

bool CHPlotSpace::pointingDeviceUpEvent(UIEvent* event, CGPoint point) {
    if (!delegate_) return false;
    std::optional<bool> handle = delegate_->plotSpaceShouldHandlePointingDeviceUpEvent(*this, event, point);
    return handle && !*handle;
}

bool CHPlotSpace::pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) {
    if (!delegate_) return false;
    std::optional<bool> handle = delegate_->plotSpaceShouldHandlePointingDeviceDraggedEvent(*this, event, point);
    return handle && !*handle;
}

bool CHPlotSpace::pointingDeviceCancelledEvent(UIEvent* event) {
    if (!delegate_) return false;
    std::optional<bool> handle = delegate_->plotSpaceShouldHandlePointingDeviceCancelledEvent(*this, event);
    return handle && !*handle;
}

CGPoint CHPlotSpace::plotAreaViewPointForPlotPoint(const std::vector<NSDecimal>&) { return CGPointZero; }
CGPoint CHPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const std::vector<double>&) { return CGPointZero; }
// Two zeros, one each for x and y, so a caller can index both coordinates even on the base.
std::vector<NSDecimal> CHPlotSpace::plotPointForPlotAreaViewPoint(CGPoint) { return {NSDecimalZero(), NSDecimalZero()}; }
std::vector<double> CHPlotSpace::doublePrecisionPlotPointForPlotAreaViewPoint(CGPoint) { return {0, 0}; }
void CHPlotSpace::setPlotRangeForCoordinate(const Ref<CHPlotRange>&, CHPlotCoordinate) {}
Ref<CHPlotRange> CHPlotSpace::plotRangeForCoordinate(CHPlotCoordinate) const { return nullptr; }
void CHPlotSpace::setScaleTypeForCoordinate(CHScaleKind, CHPlotCoordinate) {}
CHScaleKind CHPlotSpace::scaleTypeForCoordinate(CHPlotCoordinate) const { return CHScaleKind::Linear; }
void CHPlotSpace::scaleToFitPlots(const std::vector<Ref<CHPlot>>&) {}
void CHPlotSpace::scaleByAboutPoint(CGFloat, CGPoint) {}


void CHPlotSpace::encodeWithCoder(NSCoder& coder) const {
    coder.encodeConditionalObject(graph_.lock(), "CHPlotSpace.graph");
    coder.encodeValue(identifier_, "CHPlotSpace.identifier");
    coder.encodeBool(allowsUserInteraction_, "CHPlotSpace.allowsUserInteraction");
}

void CHPlotSpace::decodeProperties(NSCoder& coder) {
    // The member is weak, so decoding takes no ownership: graph() turns null once nothing else
    // holds the decoded graph.
    graph_ = coder.decodeObjectOfClass<CHGraph>("CHPlotSpace.graph");
    identifier_ = coder.decodeValue("CHPlotSpace.identifier");
    allowsUserInteraction_ = coder.decodeBool("CHPlotSpace.allowsUserInteraction");
}

} // namespace zd
