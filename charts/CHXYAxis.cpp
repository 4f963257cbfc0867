/*
 * Places an axis against its plot space and draws it. A data value goes through
 * viewPointForCoordinateDecimalNumber, which has the plot space map it, converts the result into
 * this layer and lets constraints override the position across the axis; ticks, axis line and caps
 * start from such points. Grid lines and bands ask the plot space directly instead, since they are
 * painted into other layers' contexts, and take their extent across the axis from
 * orthogonalPlotRange. Tick and grid drawing call relabel before reading the tick locations; band
 * drawing uses the locations as they stand.
 */
#include "charts/CHXYAxis.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHConstraints.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLimitBand.h"
#include "charts/CHLineCap.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// Runs during static initialisation, under the same name that classForCoder returns. The
// constructor's cast to void counts as a use of the constant and keeps compilers from warning
// about it.
const bool registered = detail::registerChartClass<CHXYAxis>("CHXYAxis");

// A plot point with `value` at `coordinate` and `other` at the other one.
std::vector<NSDecimal> plotPoint(CHPlotCoordinate coordinate, const NSDecimal& value, const NSDecimal& other) {
    // The plot space reads element 0 as x and element 1 as y, so the enumerator serves as the
    // index. For a y axis, value 5 and other 2 give {2, 5}.
    std::vector<NSDecimal> point(2);
    point[size_t(coordinate)] = value;
    point[size_t(CHOrthogonalCoordinate(coordinate))] = other;
    return point;
}

// Accepts opposite corners in either order and never gives a negative size: (5, 8) and (2, 10)
// give origin (2, 8) and size 3 by 2. Bands rely on this, because ranges may run backwards.
CGRect rectBetween(CGPoint a, CGPoint b) {
    return CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

} // namespace

CHXYAxis::CHXYAxis(CGRect frame) : CHAxis(frame), orthogonalCoordinateDecimal_(NSDecimalZero()) {
    (void)registered;
    // None makes ticks straddle the axis line, with half their length on each side.
    setTickDirection(CHSignValue::None);
}

void CHXYAxis::setOrthogonalCoordinateDecimal(const NSDecimal& value) {
    // Setting an equal value stops here, so it costs neither a redraw nor a layout.
    if (NSDecimalCompare(value, orthogonalCoordinateDecimal_) == NSComparisonResult::Same) return;
    orthogonalCoordinateDecimal_ = value;
    setNeedsDisplay();
    setNeedsLayout();
}

void CHXYAxis::setAxisConstraints(const Ref<CHConstraints>& constraints) {
    // Constraints are compared by content, so a different object with equal content is not stored
    // and requests nothing.
    if (axisConstraints_ && axisConstraints_->isEqualToConstraint(constraints.get())) return;
    axisConstraints_ = constraints;
    setNeedsDisplay();
    setNeedsLayout();
}

void CHXYAxis::setCoordinate(CHPlotCoordinate coordinate) {
    if (coordinate == this->coordinate()) return;
    // Refused before anything is stored: the axis keeps its old state.
    if (coordinate != CHPlotCoordinate::X && coordinate != CHPlotCoordinate::Y)
        CHRaise(NSInvalidArgumentException, "Invalid coordinate: " + std::to_string(int(coordinate)));
    CHAxis::setCoordinate(coordinate);
    // The alignments are compared as numbers: an x axis keeps 0 to 2 and a y axis 3 to 5. An
    // alignment meant for the other direction is replaced by Centred or Middle.
    int alignment = int(labelAlignment());
    if (coordinate == CHPlotCoordinate::X) {
        // The cast turns negative numbers into very large ones, so a single comparison rejects
        // both ends.
        if (unsigned(alignment) >= 3) setLabelAlignment(CHLabelAlignment::Centred);
    } else if (alignment < 3 || alignment > 5) {
        setLabelAlignment(CHLabelAlignment::Middle);
    }
}

// --- Geometry ----------------------------------------------------------------------------

CGPoint CHXYAxis::viewPointForOrthogonalCoordinateDecimal(const NSDecimal& orthogonal, const NSDecimal& axisValue) {
    // The plot space answers in the plot area's coordinates, hence the conversion into this layer
    // afterwards. Without a plot space it is the zero point that gets converted.
    CGPoint point = plotSpace() ? plotSpace()->plotAreaViewPointForPlotPoint(plotPoint(coordinate(), axisValue, orthogonal)) : CGPointZero;
    if (Ref<CHPlotArea> area = plotArea()) point = convertPointFromLayer(point, area.get());
    return point;
}

CGPoint CHXYAxis::viewPointForCoordinateDecimalNumber(const NSDecimal& value) {
    // The value is first mapped at the fixed orthogonal coordinate. Constraints then replace only
    // the part across the axis, so the position along it still comes from the data value. The
    // bounds are looked up on each call, which means that a constrained axis raises when its plot
    // space has no orthogonal range.
    CGPoint point = viewPointForOrthogonalCoordinateDecimal(orthogonalCoordinateDecimal_, value);
    if (axisConstraints_) {
        CGFloat lower = 0, upper = 0;
        orthogonalCoordinateViewLowerBound(&lower, &upper);
        CGFloat position = axisConstraints_->positionForLowerBound(lower, upper);
        if (coordinate() == CHPlotCoordinate::X) point.y = position;
        else point.x = position;
    }
    return point;
}

// Maps both ends of the orthogonal range with viewPointForOrthogonalCoordinateDecimal. Using
// viewPointForCoordinateDecimalNumber here would recurse without end on a constrained axis,
// because that method calls this one. For a range of negative length, lower is the view position
// of the larger value.
void CHXYAxis::orthogonalCoordinateViewLowerBound(CGFloat* lower, CGFloat* upper) {
    Ref<CHPlotRange> range = plotSpace() ? plotSpace()->plotRangeForCoordinate(CHOrthogonalCoordinate(coordinate())) : nullptr;
    if (!range) CHRaise(NSInternalInconsistencyException, "The orthogonalRange was nil in orthogonalCoordinateViewLowerBound:upperBound:");
    // Zero is only a filler for the value along the axis: the result keeps just the coordinate
    // across it. On a logarithmic scale, where zero has no logarithm, the plot space maps it to 0.
    NSDecimal zero = NSDecimalZero();
    CGPoint lowerPoint = viewPointForOrthogonalCoordinateDecimal(range->location(), zero);
    CGPoint upperPoint = viewPointForOrthogonalCoordinateDecimal(range->end(), zero);
    if (coordinate() == CHPlotCoordinate::X) {
        *lower = lowerPoint.y;
        *upper = upperPoint.y;
    } else {
        *lower = lowerPoint.x;
        *upper = upperPoint.x;
    }
}

NSDecimal CHXYAxis::defaultTitleLocation() const {
    Ref<CHPlotRange> range = plotSpace() ? plotSpace()->plotRangeForCoordinate(coordinate()) : nullptr;
    if (!range) return NSDecimalZero();
    // On a logarithmic scale the visual middle is the geometric mean of the ends: a range from 1
    // to 100 puts the title at 10, not at 50.5. Other cases use the range's midPoint.
    if (plotSpace()->scaleTypeForCoordinate(coordinate()) == CHScaleKind::Logarithmic && range->locationDouble() > 0 &&
        range->endDouble() >= 0)
        return CHDecimalFromDouble(std::pow(10.0, (std::log10(range->locationDouble()) + std::log10(range->endDouble())) * 0.5));
    return range->midPoint();
}

Ref<CHPlotRange> CHXYAxis::orthogonalPlotRange(const Ref<CHPlotRange>& narrowTo) const {
    Ref<CHPlotRange> range = plotSpace() ? plotSpace()->plotRangeForCoordinate(CHOrthogonalCoordinate(coordinate())) : nullptr;
    if (!range) return nullptr;
    // The plot space hands out the range object it maps with, so narrowing it without a copy would
    // change the plot space itself.
    range = range->copy();
    if (narrowTo) range->intersectionPlotRange(narrowTo.get());
    return range;
}

// --- Drawing -----------------------------------------------------------------------------

void CHXYAxis::drawTicksInContext(CGContext& context, const CHTickLocations& locations, CGFloat length, bool major) {
    const Ref<CHLineStyle>& style = major ? majorTickLineStyle() : minorTickLineStyle();
    if (!style) return;
    style->setLineStyleInContext(context);
    context.beginPath();
    // The factors scale the tick length into offsets from the axis for the two ends. With length
    // 5, Plus runs from 0 to 5, None from -2.5 to 2.5 and Minus from 0 to -5. An unknown direction
    // is logged and leaves both factors at 0, so its ticks have no length.
    CGFloat startFactor = 0, endFactor = 0;
    switch (tickDirection()) {
    case CHSignValue::Plus: endFactor = 1; break;
    case CHSignValue::None: startFactor = -0.5, endFactor = 0.5; break;
    case CHSignValue::Minus: endFactor = -1; break;
    default: logLine("Invalid sign in [CHXYAxis drawTicksInContext:]"); break;
    }
    for (const NSDecimal& location : locations) {
        CGPoint base = viewPointForCoordinateDecimalNumber(location);
        CGPoint start = base, end = base;
        // Ticks stand across the axis, so an x axis offsets y and a y axis offsets x.
        if (coordinate() == CHPlotCoordinate::X) {
            start.y += startFactor * length;
            end.y += endFactor * length;
        } else {
            start.x += startFactor * length;
            end.x += endFactor * length;
        }
        // Alignment follows the offsets, so that the final ends land on device pixels even when
        // half a length is fractional.
        start = CHAlignPointToUserSpace(context, start);
        end = CHAlignPointToUserSpace(context, end);
        context.moveToPoint(start.x, start.y);
        context.addLineToPoint(end.x, end.y);
    }
    // The ticks are collected in one path and stroked together in one style.
    context.strokePath();
}

void CHXYAxis::renderAsVectorInContext(CGContext& context) {
    if (isHidden()) return;
    CHAxis::renderAsVectorInContext(context);
    relabel();
    // Minor ticks go first, so major ticks are painted over them where the two coincide.
    drawTicksInContext(context, minorTickLocations(), minorTickLength(), false);
    drawTicksInContext(context, majorTickLocations(), majorTickLength(), true);
    // Without a line style or caps there is nothing left to draw, and the visible range is not
    // needed.
    if (!axisLineStyle() && !axisLineCapMin() && !axisLineCapMax()) return;
    Ref<CHPlotRange> range = visiblePlotRange();
    if (!range) return;
    if (axisLineStyle()) {
        CGPoint start = CHAlignPointToUserSpace(context, viewPointForCoordinateDecimalNumber(range->location()));
        CGPoint end = CHAlignPointToUserSpace(context, viewPointForCoordinateDecimalNumber(range->end()));
        axisLineStyle()->setLineStyleInContext(context);
        context.beginPath();
        context.moveToPoint(start.x, start.y);
        context.addLineToPoint(end.x, end.y);
        context.strokePath();
    }
    if (axisLineCapMin() || axisLineCapMax()) {
        double length = range->lengthDouble();
        // Caps point outwards along the axis. If the range has location 10 and length -10, its
        // minimum 0 lies at the far end of the view, so s is -1 and the minimum cap points in the
        // positive direction. A not-a-number length is treated like a negative one.
        CGFloat s = (length < 0 || std::isnan(length)) ? -1 : 1;
        CGPoint direction = coordinate() == CHPlotCoordinate::X ? CGPointMake(s, 0) : CGPointMake(0, s);
        if (axisLineCapMin()) {
            CGPoint at = CHAlignPointToUserSpace(context, viewPointForCoordinateDecimalNumber(range->minLimit()));
            axisLineCapMin()->renderAsVectorInContext(context, at, CGPointMake(-direction.x, -direction.y));
        }
        if (axisLineCapMax()) {
            CGPoint at = CHAlignPointToUserSpace(context, viewPointForCoordinateDecimalNumber(range->maxLimit()));
            axisLineCapMax()->renderAsVectorInContext(context, at, direction);
        }
    }
}

void CHXYAxis::drawGridLinesInContext(CGContext& context, bool major) {
    const Ref<CHLineStyle>& style = major ? majorGridLineStyle() : minorGridLineStyle();
    if (!style) return;
    CHAxis::renderAsVectorInContext(context);
    relabel();
    // gridLinesRange, when set, shortens the lines; null leaves them spanning the whole orthogonal
    // range.
    Ref<CHPlotRange> orthogonal = orthogonalPlotRange(gridLinesRange());
    Ref<CHPlotArea> area = plotArea();
    if (!orthogonal || !plotSpace()) return;
    // Points from the plot space are moved by this one offset before alignment. It does not depend
    // on the tick, so it is computed once outside the loop.
    CGPoint offset = area ? convertPointFromLayer(frame().origin, area.get()) : CGPointZero;
    context.beginPath();
    for (const NSDecimal& location : major ? majorTickLocations() : minorTickLocations()) {
        CGPoint start = plotSpace()->plotAreaViewPointForPlotPoint(plotPoint(coordinate(), location, orthogonal->location()));
        CGPoint end = plotSpace()->plotAreaViewPointForPlotPoint(plotPoint(coordinate(), location, orthogonal->end()));
        start = CHAlignPointToUserSpace(context, CGPointMake(start.x + offset.x, start.y + offset.y));
        end = CHAlignPointToUserSpace(context, CGPointMake(end.x + offset.x, end.y + offset.y));
        context.moveToPoint(start.x, start.y);
        context.addLineToPoint(end.x, end.y);
    }
    style->setLineStyleInContext(context);
    context.strokePath();
}

void CHXYAxis::fillBand(CGContext& context, const CHFill& fill, const NSDecimal& from, const NSDecimal& to,
                        const NSDecimal& orthogonalFrom, const NSDecimal& orthogonalTo) {
    // Bands are painted into the plot area's own context, so they are placed
    // in its coordinates, not in the axis layer's (which also covers the
    // frame's padding).
    if (!plotSpace()) return;
    // Two opposite corners of the band. A linear scale maps a not-a-number bound to 0, and
    // rectBetween sorts the corners, so from and to may come in either order.
    CGPoint a = plotSpace()->plotAreaViewPointForPlotPoint(plotPoint(coordinate(), from, orthogonalFrom));
    CGPoint b = plotSpace()->plotAreaViewPointForPlotPoint(plotPoint(coordinate(), to, orthogonalTo));
    fill.fillRect(CHAlignRectToUserSpace(context, rectBetween(a, b)), context);
}

void CHXYAxis::drawBackgroundBandsInContext(CGContext& context) {
    const std::vector<Ref<CHFill>>& fills = alternatingBandFills();
    if (fills.empty() || majorTickLocations().empty()) return;
    Ref<CHPlotRange> range = visiblePlotRange();
    Ref<CHPlotRange> orthogonal = orthogonalPlotRange(gridLinesRange());
    // A copy is needed because the ticks may have to be reversed, while the axis keeps its own
    // collection unchanged.
    std::vector<NSDecimal> ticks(majorTickLocations().begin(), majorTickLocations().end());
    // Bands run from the range's location towards its end.
    if (range && CHDecimalLessThan(range->length(), NSDecimalZero())) std::reverse(ticks.begin(), ticks.end());
    NSDecimal last = range ? range->location() : CHDecimalNaN();
    NSDecimal orthogonalFrom = orthogonal ? orthogonal->location() : CHDecimalNaN();
    NSDecimal orthogonalTo = orthogonal ? orthogonal->end() : CHDecimalNaN();
    size_t bandIndex = 0;
    for (const NSDecimal& tick : ticks) {
        // A tick exactly at the range's start encloses no band and must not use up a fill. With
        // range 0 to 10, ticks at 0 and 5 and two fills, the tick at 0 is skipped, 0 to 5 gets the
        // first fill and 5 to 10 the second.
        if (!CHDecimalEquals(CHDecimalSubtract(tick, last), NSDecimalZero())) {
            const Ref<CHFill>& fill = fills[bandIndex];
            // The index advances even when the fill is null, so a null entry leaves an empty band
            // and keeps the alternation in step.
            bandIndex = (bandIndex + 1) % fills.size();
            if (fill) fillBand(context, *fill, tick, last, orthogonalFrom, orthogonalTo);
        }
        last = tick;
    }
    NSDecimal end = range ? range->end() : CHDecimalNaN();
    // Fills the remainder between the last tick and the range's end, unless the last tick already
    // lies on that end.
    if (!CHDecimalEquals(last, end))
        if (const Ref<CHFill>& fill = fills[bandIndex]) fillBand(context, *fill, last, end, orthogonalFrom, orthogonalTo);
}

void CHXYAxis::drawBackgroundLimitsInContext(CGContext& context) {
    const std::vector<Ref<CHLimitBand>>& bands = backgroundLimitBands();
    if (bands.empty()) return;
    Ref<CHPlotRange> range = visiblePlotRange();
    Ref<CHPlotRange> orthogonal = orthogonalPlotRange(gridLinesRange());
    NSDecimal orthogonalFrom = orthogonal ? orthogonal->location() : NSDecimalZero();
    NSDecimal orthogonalTo = orthogonal ? orthogonal->end() : NSDecimalZero();
    // Iterates over a copy of the list, which keeps the bands alive and the loop valid should the
    // axis's list change while drawing.
    for (const Ref<CHLimitBand>& band : std::vector<Ref<CHLimitBand>>(bands)) {
        if (!band->fill() || !band->range()) continue;
        // The band's range is copied so that clipping it to the visible range leaves the band
        // itself as it was.
        Ref<CHPlotRange> bandRange = band->range()->copy();
        if (range) bandRange->intersectionPlotRange(range.get());
        fillBand(context, *band->fill(), bandRange->location(), bandRange->end(), orthogonalFrom, orthogonalTo);
    }
}

// --- Text and archiving --------------------------------------------------------------------

std::string CHXYAxis::description() const {
    Ref<CHPlotRange> range = plotSpace() ? plotSpace()->plotRangeForCoordinate(coordinate()) : nullptr;
    // The mapping methods are not const, so the cast lets a const description use them.
    auto* self = const_cast<CHXYAxis*>(this);
    std::string text = "<" + CHLayer::description() + " with range: " + (range ? range->description() : std::string("(null)"));
    if (range)
        text += " viewCoordinates: " + CHStringFromPoint(self->viewPointForCoordinateDecimalNumber(range->location())) + " to " +
                CHStringFromPoint(self->viewPointForCoordinateDecimalNumber(range->end()));
    return text + ">";
}

void CHXYAxis::encodeWithCoder(NSCoder& coder) const {
    CHAxis::encodeWithCoder(coder);
    // The keys carry the class name, which keeps them apart from keys the base class writes to the
    // same coder. decodeProperties must use the same strings.
    encodeDecimal(coder, orthogonalCoordinateDecimal_, "CHXYAxis.orthogonalCoordinateDecimal");
    coder.encodeObject(axisConstraints_, "CHXYAxis.axisConstraints");
}

void CHXYAxis::decodeProperties(NSCoder& coder) {
    CHAxis::decodeProperties(coder);
    // Stores into the fields directly rather than through the setters, so decoding these two
    // values requests no redraw or layout.
    orthogonalCoordinateDecimal_ = decodeDecimalForKey(coder, "CHXYAxis.orthogonalCoordinateDecimal");
    axisConstraints_ = coder.decodeObjectOfClass<CHConstraints>("CHXYAxis.axisConstraints");
}

} // namespace zd
