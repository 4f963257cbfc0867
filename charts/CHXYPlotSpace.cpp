/*
 * Maps data values to plot area points and back, with a separate range and scale for x and y, and
 * changes those ranges by fitting, zooming and dragging. A view coordinate is the value's fraction
 * of its range times the plot area's size, and the reverse mapping undoes this. Outside decoding,
 * range changes end in setRange, which applies the global range, stores the result and then tells
 * observers, delegate and graph. Zooming and dragging first offer their new ranges to the delegate
 * through proposeRange. The plot area is reached through the graph, so without one points map to
 * zero.
 */
#include "charts/CHXYPlotSpace.h"

#include "charts/CHExceptions.h"
#include "charts/CHGraph.h"
#include "charts/CHLayer.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHUtilities.h"
#include "platform/foundation/NotificationCenter.h"
#include "charts/detail/CHCoding.h"

#include <cmath>
#include <limits>

namespace zd {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Works in decimal up to the fraction and only then drops to float: value 15 in a range from 10 to
// 30 gives 0.25, which is 50 on a length of 200. Values outside the range are not clamped and land
// below 0 or beyond the length. A range of length zero makes the quotient not-a-number, which maps
// to 0.
CGFloat linearDecimal(CGFloat length, const CHPlotRange* range, const NSDecimal& value) {
    if (!range) return 0;
    NSDecimal q = CHDecimalDivide(CHDecimalSubtract(value, range->location()), range->length());
    if (NSDecimalIsNotANumber(q)) return 0;
    return CGFloat(CHDecimalFloatValue(q) * float(length));
}

CGFloat linearDouble(CGFloat length, const CHPlotRange* range, double value) {
    if (!range) return 0;
    double d = range->lengthDouble();
    // Division by zero would give infinity or NaN in doubles, so an empty range is caught
    // beforehand and maps to 0, as in linearDecimal.
    if (d == 0) return 0;
    return CGFloat(float(length * ((value - range->locationDouble()) / d)));
}

// The position is the value's share of the span between the logarithms of location and end: 10 in
// a range from 1 to 100 lies at half the length. Logarithms need positive numbers, so a range
// touching zero or below, or such a value, maps to 0. Starting from location rather than the
// minimum makes a range of negative length run backwards.
CGFloat logarithmic(CGFloat length, const CHPlotRange* range, double value) {
    if (!range || range->minLimitDouble() <= 0 || range->maxLimitDouble() <= 0 || value <= 0) return 0;
    double a = range->locationDouble(), end = a + range->lengthDouble();
    return CGFloat(float(length * (std::log10(value) - std::log10(a)) / (std::log10(end) - std::log10(a))));
}

// The data value whose logarithmic view coordinate is `fraction` of the length.
double inverseLogarithmic(double fraction, const CHPlotRange* range) {
    // Undoes logarithmic: fraction 0.5 of a range from 1 to 100 gives 10. A range that has no
    // logarithms yields NaN, which callers can tell from a real value.
    if (!range || range->minLimitDouble() <= 0 || range->maxLimitDouble() <= 0) return kNaN;
    double a = range->locationDouble(), end = a + range->lengthDouble();
    return std::pow(10.0, std::log10(a) + fraction * (std::log10(end) - std::log10(a)));
}

CGFloat mapDecimal(CGFloat length, const CHPlotRange* range, const NSDecimal& value, CHScaleKind scale) {
    switch (scale) {
    case CHScaleKind::Linear: return linearDecimal(length, range, value);
    case CHScaleKind::Logarithmic: return logarithmic(length, range, CHDecimalDoubleValue(value));
    }
    // Reached only when the scale is neither of the two cases, for instance a number cast to the
    // enumeration while decoding.
    CHRaise(CHExceptionName, "Scale type not supported in CHXYPlotSpace");
}

CGFloat mapDouble(CGFloat length, const CHPlotRange* range, double value, CHScaleKind scale) {
    switch (scale) {
    case CHScaleKind::Linear: return linearDouble(length, range, value);
    case CHScaleKind::Logarithmic: return logarithmic(length, range, value);
    }
    CHRaise(CHExceptionName, "Scale type not supported in CHXYPlotSpace");
}

// The reverse mappings test only for the logarithmic scale, so without this check they would treat
// an unknown scale as linear.
void checkScaleType(CHScaleKind scale) {
    if (scale != CHScaleKind::Linear && scale != CHScaleKind::Logarithmic)
        CHRaise(CHExceptionName, "Scale type not supported in CHXYPlotSpace");
}

// Zooming and dragging call this before computing new ranges, because the reverse mapping reports
// a plot area without extent as not-a-number.
bool anyNaN(const std::vector<NSDecimal>& point) {
    for (const NSDecimal& v : point)
        if (NSDecimalIsNotANumber(v)) return true;
    return false;
}

const bool registered = detail::registerChartClass<CHXYPlotSpace>("CHXYPlotSpace");

} // namespace

// Both ranges start with location 0 and length 1, so there is something to map with before a range
// is set.
CHXYPlotSpace::CHXYPlotSpace()
    : xRange_(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(1))),
      yRange_(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(1))) {
    (void)registered;
}

Ref<CHPlotAreaFrame> CHXYPlotSpace::plotAreaFrame() const {
    // Looked up through the graph on each call and never cached; a space without a graph has no
    // frame and therefore no plot area.
    Ref<CHGraph> g = graph();
    return g ? g->plotAreaFrame() : nullptr;
}

Ref<CHPlotArea> CHXYPlotSpace::plotArea() const {
    Ref<CHPlotAreaFrame> frame = plotAreaFrame();
    return frame ? frame->plotArea() : nullptr;
}

// --- Ranges --------------------------------------------------------------------------

Ref<CHPlotRange> CHXYPlotSpace::constrainRangeToGlobalRange(const Ref<CHPlotRange>& range, const Ref<CHPlotRange>& globalRange) {
    // Returns the same object, not a copy. setRange compares pointers to recognise this case.
    if (!globalRange) return range;
    if (!range) return nullptr;
    // A range at least as long as the global one cannot be made to fit by shifting, so the whole
    // global range takes its place.
    if (CHDecimalGreaterThanOrEqualTo(range->length(), globalRange->length())) return globalRange->copy();
    // Shifting is done on a copy, so the caller's range stays as it was.
    Ref<CHPlotRange> fitted = range->copy();
    fitted->shiftEndToFitInRange(globalRange.get());
    fitted->shiftLocationToFitInRange(globalRange.get());
    return fitted;
}

void CHXYPlotSpace::setRange(Ref<CHPlotRange>& field, const Ref<CHPlotRange>& global, const Ref<CHPlotRange>& range,
                             CHPlotCoordinate coordinate) {
    CHParameterAssert(range);
    // Setting the range already held ends here. A listener that sets the current range again from
    // a notification therefore starts no second round.
    if (range->isEqualToRange(field.get())) return;
    Ref<CHPlotRange> constrained = constrainRangeToGlobalRange(range, global);
    // The space must own its range, or later changes by the caller would alter the mapping
    // unannounced. When constraining returned a different object, that is already a fresh copy.
    field = constrained == range ? range->copy() : constrained;
    // Holds a strong reference so that the space outlives whatever the listeners do.
    // shared_from_this needs an existing shared owner, so ranges can be changed only on a space
    // held by a Ref. The field is already stored at this point, so listeners read the new range.
    Ref<CHPlotSpace> keep = std::static_pointer_cast<CHPlotSpace>(shared_from_this());
    NotificationCenter::defaultCenter().post(CHPlotSpaceCoordinateMappingDidChangeNotification, keep);
    if (delegate()) delegate()->plotSpaceDidChangePlotRangeForCoordinate(*this, coordinate);
    if (Ref<CHGraph> g = graph()) NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, g);
}

void CHXYPlotSpace::setXRange(const Ref<CHPlotRange>& range) { setRange(xRange_, globalXRange_, range, CHPlotCoordinate::X); }

void CHXYPlotSpace::setYRange(const Ref<CHPlotRange>& range) { setRange(yRange_, globalYRange_, range, CHPlotCoordinate::Y); }

void CHXYPlotSpace::setGlobalXRange(const Ref<CHPlotRange>& range) {
    // The pointer comparison also covers null given while null is held; the comparison by content
    // runs only for a range that exists.
    if (range == globalXRange_ || (range && range->isEqualToRange(globalXRange_.get()))) return;
    globalXRange_ = range ? range->copy() : nullptr;
    // The current range is refitted to the new limits at once. If it already fits, setRange finds
    // it equal and notifies nobody. Clearing the global range leaves the current range alone.
    if (globalXRange_) setXRange(constrainRangeToGlobalRange(xRange_, globalXRange_));
}

void CHXYPlotSpace::setGlobalYRange(const Ref<CHPlotRange>& range) {
    if (range == globalYRange_ || (range && range->isEqualToRange(globalYRange_.get()))) return;
    globalYRange_ = range ? range->copy() : nullptr;
    if (globalYRange_) setYRange(constrainRangeToGlobalRange(yRange_, globalYRange_));
}

void CHXYPlotSpace::setXScaleType(CHScaleKind scaleType) {
    if (scaleType == xScaleType_) return;
    xScaleType_ = scaleType;
    // A scale change posts only the redraw notification, and only when there is a graph. A space
    // still being set up, as in CHXYGraph::newPlotSpace, just stores the scale.
    if (Ref<CHGraph> g = graph()) NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, g);
}

void CHXYPlotSpace::setYScaleType(CHScaleKind scaleType) {
    if (scaleType == yScaleType_) return;
    yScaleType_ = scaleType;
    if (Ref<CHGraph> g = graph()) NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, g);
}

void CHXYPlotSpace::setPlotRangeForCoordinate(const Ref<CHPlotRange>& range, CHPlotCoordinate coordinate) {
    // Coordinates other than x and y are ignored here, and plotRangeForCoordinate answers null for
    // them.
    if (coordinate == CHPlotCoordinate::X) setXRange(range);
    else if (coordinate == CHPlotCoordinate::Y) setYRange(range);
}

Ref<CHPlotRange> CHXYPlotSpace::plotRangeForCoordinate(CHPlotCoordinate coordinate) const {
    // This is the range in use, not a copy. Changing it in place would alter the mapping without
    // any notification, so copy it before modifying it.
    if (coordinate == CHPlotCoordinate::X) return xRange_;
    if (coordinate == CHPlotCoordinate::Y) return yRange_;
    return nullptr;
}

void CHXYPlotSpace::setScaleTypeForCoordinate(CHScaleKind scaleType, CHPlotCoordinate coordinate) {
    if (coordinate == CHPlotCoordinate::X) setXScaleType(scaleType);
    else if (coordinate == CHPlotCoordinate::Y) setYScaleType(scaleType);
}

CHScaleKind CHXYPlotSpace::scaleTypeForCoordinate(CHPlotCoordinate coordinate) const {
    if (coordinate == CHPlotCoordinate::X) return xScaleType_;
    if (coordinate == CHPlotCoordinate::Y) return yScaleType_;
    return CHScaleKind::Linear;
}

// --- Mapping -------------------------------------------------------------------------

CGPoint CHXYPlotSpace::plotAreaViewPointForPlotPoint(const std::vector<NSDecimal>& plotPoint) {
    Ref<CHPlotArea> area = plotArea();
    if (!area) return CGPointZero;
    CGSize size = area->bounds().size;
    // Missing elements count as zero, so a short or empty point is accepted.
    NSDecimal x = plotPoint.size() > 0 ? plotPoint[0] : NSDecimalZero();
    NSDecimal y = plotPoint.size() > 1 ? plotPoint[1] : NSDecimalZero();
    return {mapDecimal(size.width, xRange_.get(), x, xScaleType_), mapDecimal(size.height, yRange_.get(), y, yScaleType_)};
}

CGPoint CHXYPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint(const std::vector<double>& plotPoint) {
    Ref<CHPlotArea> area = plotArea();
    if (!area) return CGPointZero;
    CGSize size = area->bounds().size;
    double x = plotPoint.size() > 0 ? plotPoint[0] : 0, y = plotPoint.size() > 1 ? plotPoint[1] : 0;
    return {mapDouble(size.width, xRange_.get(), x, xScaleType_), mapDouble(size.height, yRange_.get(), y, yScaleType_)};
}

std::vector<NSDecimal> CHXYPlotSpace::plotPointForPlotAreaViewPoint(CGPoint point) {
    Ref<CHPlotArea> area = plotArea();
    if (!area) return {NSDecimalZero(), NSDecimalZero()};
    CGSize size = area->bounds().size;
    // One function serves both axes: x with the width, y with the height.
    auto coordinate = [](CGFloat view, CGFloat length, const CHPlotRange* range, CHScaleKind scale) -> NSDecimal {
        checkScaleType(scale);
        // No division by a plot area without extent: no data value lies there.
        if (!(length > 0)) return CHDecimalNaN();
        if (scale == CHScaleKind::Logarithmic)
            return CHDecimalFromDouble(inverseLogarithmic(double(view) / double(length), range));
        NSDecimal location = range ? range->location() : NSDecimalZero();
        NSDecimal rangeLength = range ? range->length() : NSDecimalZero();
        // The inverse of linearDecimal, kept in decimal throughout: view 50 on a length of 200 is
        // 0.25, and for a range from 10 to 30 that gives 0.25 * 20 + 10 = 15.
        NSDecimal fraction = CHDecimalDivide(CHDecimalFromDouble(double(view)), CHDecimalFromDouble(double(length)));
        return CHDecimalAdd(CHDecimalMultiply(fraction, rangeLength), location);
    };
    return {coordinate(point.x, size.width, xRange_.get(), xScaleType_),
            coordinate(point.y, size.height, yRange_.get(), yScaleType_)};
}

std::vector<double> CHXYPlotSpace::doublePrecisionPlotPointForPlotAreaViewPoint(CGPoint point) {
    Ref<CHPlotArea> area = plotArea();
    if (!area) return {0, 0};
    CGSize size = area->bounds().size;
    auto coordinate = [](CGFloat view, CGFloat length, const CHPlotRange* range, CHScaleKind scale) -> double {
        checkScaleType(scale);
        // The negated comparison also catches a NaN length, which a test for length <= 0 would let
        // through.
        if (!(length > 0)) return kNaN;
        // The fraction is formed in single precision, unlike in the decimal version, so the two
        // mappings can differ slightly in their last digits.
        float fraction = float(view) / float(length);
        if (scale == CHScaleKind::Logarithmic) return inverseLogarithmic(fraction, range);
        double location = range ? range->locationDouble() : 0, rangeLength = range ? range->lengthDouble() : 0;
        return double(fraction) * rangeLength + location;
    };
    return {coordinate(point.x, size.width, xRange_.get(), xScaleType_),
            coordinate(point.y, size.height, yRange_.get(), yScaleType_)};
}

// --- Fitting and zooming -------------------------------------------------------------

void CHXYPlotSpace::scaleToFitPlots(const std::vector<Ref<CHPlot>>& plots) {
    if (plots.empty()) return;
    // Each union starts as a copy of the first range found, because unionPlotRange changes its
    // receiver and must not widen a plot's own range. Plots without a range for a coordinate are
    // passed over.
    Ref<CHPlotRange> unionX, unionY;
    for (const Ref<CHPlot>& plot : plots) {
        if (Ref<CHPlotRange> r = plot->plotRangeForCoordinate(CHPlotCoordinate::X)) {
            if (unionX) unionX->unionPlotRange(r.get());
            else unionX = r->copy();
        }
        if (Ref<CHPlotRange> r = plot->plotRangeForCoordinate(CHPlotCoordinate::Y)) {
            if (unionY) unionY->unionPlotRange(r.get());
            else unionY = r->copy();
        }
    }
    NSDecimal zero = NSDecimalZero();
    // A union of length zero, as when the data has a single x value, would map every value to 0 on
    // a linear scale, so the current range is kept instead.
    if (unionX && !CHDecimalEquals(unionX->length(), zero)) setXRange(unionX);
    if (unionY && !CHDecimalEquals(unionY->length(), zero)) setYRange(unionY);
}

Ref<CHPlotRange> CHXYPlotSpace::proposeRange(Ref<CHPlotRange> range, CHPlotCoordinate coordinate) {
    if (!delegate()) return range;
    // The delegate may substitute a range of its own; a null answer means the proposal stands.
    // Global limits are applied later, in setRange, and so bind the delegate's answer too.
    Ref<CHPlotRange> answer = delegate()->plotSpaceWillChangePlotRangeToForCoordinate(*this, range, coordinate);
    return answer ? answer : range;
}

void CHXYPlotSpace::scaleByAboutPoint(CGFloat scale, CGPoint point) {
    Ref<CHPlotArea> area = plotArea();
    // The lengths get divided by the scale, so zero, negative and tiny scales are refused. The
    // point is expected in the plot area's coordinates and must lie inside it.
    if (!plotAreaFrame() || !area || scale <= 1e-6 || !CGRectContainsPoint(area->bounds(), point)) return;
    if (delegate()) {
        std::optional<bool> allowed = delegate()->plotSpaceShouldScaleByAboutPoint(*this, scale, point);
        // Only an explicit false stops the zoom; an empty answer lets it go on.
        if (allowed && !*allowed) return;
    }
    std::vector<NSDecimal> p = plotPointForPlotAreaViewPoint(point);
    if (anyNaN(p)) return;
    NSDecimal s = CHDecimalFromDouble(double(scale));
    auto zoomed = [&](const CHPlotRange& old, const NSDecimal& at) {
        // Scale 2 about the value 4 turns 0 to 10 into length 5 at location 4 - (4 - 0) / 2 = 2,
        // thus 2 to 7, and 4 stays at 40 percent of the view. With location 10 and length -10 the
        // result is location 4 + (10 - 4) / 2 = 7 and length -5, and 4 stays at 60 percent.
        NSDecimal length = CHDecimalDivide(old.length(), s);
        NSDecimal location;
        // Keep the data point under the fingers where it is.
        if (CHDecimalGreaterThanOrEqualTo(old.length(), NSDecimalZero()))
            location = CHDecimalSubtract(at, CHDecimalDivide(CHDecimalSubtract(at, old.minLimit()), s));
        else
            location = CHDecimalAdd(at, CHDecimalDivide(CHDecimalSubtract(old.maxLimit(), at), s));
        return make<CHPlotRange>(location, length);
    };
    // Both proposals are made before either range is stored, so the delegate is asked about x and
    // y while the old ranges still apply.
    Ref<CHPlotRange> newX = proposeRange(zoomed(*xRange_, p[0]), CHPlotCoordinate::X);
    Ref<CHPlotRange> newY = proposeRange(zoomed(*yRange_, p[1]), CHPlotCoordinate::Y);
    setXRange(newX);
    setYRange(newY);
}

// --- Dragging ------------------------------------------------------------------------

bool CHXYPlotSpace::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    // The base class gets the event first; if it handles it, no drag starts.
    if (CHPlotSpace::pointingDeviceDownEvent(event, point)) return true;
    Ref<CHPlotAreaFrame> frame = plotAreaFrame();
    Ref<CHGraph> g = graph();
    if (!allowsUserInteraction() || !frame || !g) return false;
    // Events arrive in the graph's coordinates, while the hit test and the remembered drag point
    // use the frame's.
    CGPoint p = g->convertPointToLayer(point, frame.get());
    if (!CGRectContainsPoint(frame->bounds(), p)) return false;
    lastDragPoint_ = p;
    isDragging_ = true;
    return true;
}

bool CHXYPlotSpace::pointingDeviceUpEvent(UIEvent* event, CGPoint point) {
    if (CHPlotSpace::pointingDeviceUpEvent(event, point)) return true;
    // An up event counts as handled only when it ends a drag that pointingDeviceDownEvent began.
    if (!allowsUserInteraction() || !plotAreaFrame() || !isDragging_) return false;
    isDragging_ = false;
    return true;
}

bool CHXYPlotSpace::pointingDeviceDraggedEvent(UIEvent* event, CGPoint point) {
    if (CHPlotSpace::pointingDeviceDraggedEvent(event, point)) return true;
    Ref<CHPlotAreaFrame> frame = plotAreaFrame();
    Ref<CHGraph> g = graph();
    if (!allowsUserInteraction() || !frame || !g || !isDragging_) return false;
    CGPoint p = g->convertPointToLayer(point, frame.get());
    // Two points are tracked: p is where the pointer really is, used is the point the ranges
    // follow. They differ only when the delegate changes the displacement, for example answering
    // (10, 0) to (10, 4) to allow horizontal movement only.
    CGPoint used = p;
    if (delegate()) {
        CGPoint displacement{p.x - lastDragPoint_.x, p.y - lastDragPoint_.y};
        if (std::optional<CGPoint> answer = delegate()->plotSpaceWillDisplaceBy(*this, displacement))
            used = {lastDragPoint_.x + answer->x, lastDragPoint_.y + answer->y};
    }
    // Both points are converted with the same ranges, before either range changes; otherwise their
    // difference would mix two mappings.
    std::vector<NSDecimal> last = plotPointForPlotAreaViewPoint(lastDragPoint_);
    std::vector<NSDecimal> now = plotPointForPlotAreaViewPoint(used);
    // Remembers the real pointer position, not the delegate's, so the next displacement covers
    // only the movement since this event.
    lastDragPoint_ = p;
    // The drag still counts as handled, but there are no data values to move by.
    if (anyNaN(last) || anyNaN(now)) return true;
    // The changes are made on copies. If the held ranges were modified in place, setRange would
    // find them equal and notify nobody.
    Ref<CHPlotRange> newX = xRange_->copy(), newY = yRange_->copy();
    // The range moves against the pointer so that the content follows it: dragging from value 3 to
    // value 5 adds 3 - 5 = -2, and a location of 0 becomes -2.
    newX->setLocation(CHDecimalAdd(newX->location(), CHDecimalSubtract(last[0], now[0])));
    newY->setLocation(CHDecimalAdd(newY->location(), CHDecimalSubtract(last[1], now[1])));
    newX = proposeRange(newX, CHPlotCoordinate::X);
    newY = proposeRange(newY, CHPlotCoordinate::Y);
    setXRange(newX);
    setYRange(newY);
    return true;
}


// --- Archiving -----------------------------------------------------------------------

void CHXYPlotSpace::encodeWithCoder(NSCoder& coder) const {
    CHPlotSpace::encodeWithCoder(coder);
    coder.encodeObject(xRange_, "CHXYPlotSpace.xRange");
    coder.encodeObject(yRange_, "CHXYPlotSpace.yRange");
    coder.encodeObject(globalXRange_, "CHXYPlotSpace.globalXRange");
    coder.encodeObject(globalYRange_, "CHXYPlotSpace.globalYRange");
    coder.encodeInteger(int(xScaleType_), "CHXYPlotSpace.xScaleType");
    coder.encodeInteger(int(yScaleType_), "CHXYPlotSpace.yScaleType");
}

void CHXYPlotSpace::decodeProperties(NSCoder& coder) {
    CHPlotSpace::decodeProperties(coder);
    // Copies the decoded range, so the space does not share it with other holders of the same
    // object.
    auto decodeRange = [&](std::string_view key) {
        Ref<CHPlotRange> range = coder.decodeObjectOfClass<CHPlotRange>(key);
        return range ? range->copy() : nullptr;
    };
    // A space always has ranges to map with.
    if (Ref<CHPlotRange> x = decodeRange("CHXYPlotSpace.xRange")) xRange_ = x;
    if (Ref<CHPlotRange> y = decodeRange("CHXYPlotSpace.yRange")) yRange_ = y;
    // Global ranges are optional, so a missing one simply becomes null. The fields are assigned
    // directly, which skips constraining and notifications while decoding.
    globalXRange_ = decodeRange("CHXYPlotSpace.globalXRange");
    globalYRange_ = decodeRange("CHXYPlotSpace.globalYRange");
    xScaleType_ = CHScaleKind(coder.decodeInteger("CHXYPlotSpace.xScaleType"));
    yScaleType_ = CHScaleKind(coder.decodeInteger("CHXYPlotSpace.yScaleType"));
    // Drag state is not archived; a decoded space starts with no drag in progress.
    lastDragPoint_ = CGPointZero;
    isDragging_ = false;
}

} // namespace zd
