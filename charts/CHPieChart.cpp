/*
 * Draws a pie or ring whose slices are shares of the total of the raw widths. Loading caches the
 * raw widths, and a normalizing step derives from them each slice's share and the running total.
 * Drawing and tap handling walk the shares in index order, adding each to a starting position,
 * while labels look up the running total instead. Positions are fractions of a full turn and
 * become radians only for geometry. A slice whose share is NaN takes no room, so the walks skip it
 * without moving on.
 */
#include "charts/CHPieChart.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGraph.h"
#include "charts/CHLineStyle.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace zd {

namespace {

// Initialising this constant registers the class under its name during static initialisation; the
// value itself carries no further meaning.
const bool registered = detail::registerChartClass<CHPieChart>("CHPieChart");

// A full turn, as the single-precision geometry has it.
constexpr float TwoPi = 6.2831855f;

constexpr std::array<std::array<float, 3>, 10> ColorLookupTable = {{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f},
    {0.25f, 0.5f, 0.25f},
    {1.0f, 0.0f, 1.0f},
    {0.5f, 0.5f, 0.5f},
    {0.25f, 0.5f, 0.0f},
    {0.25f, 0.25f, 0.25f},
    {0.0f, 1.0f, 1.0f},
}};

} // namespace

CHPieChart::CHPieChart(CGRect frame) : CHPlot(frame) {
    (void)registered;
    // The pie fills 80 percent of the largest circle that fits: a 200 by 100 frame gives 0.8 * 50
    // = 40.
    pieRadius_ = 0.8f * float(std::min(frame.size.width, frame.size.height) / 2);
    // Written as a negated comparison so that NaN, as well as negative sizes, ends up as 0.
    if (!(pieRadius_ > 0)) pieRadius_ = 0;
    setLabelOffset(10.0);
    setLabelField(SliceWidth);
}

Ref<CHPieChartDataSource> CHPieChart::pieDataSource() const {
    // The result is null both without a data source and with one that is not a pie source, so
    // callers test it before asking anything.
    return std::dynamic_pointer_cast<CHPieChartDataSource>(dataSource());
}

void CHPieChart::postLegendNotification(const char* name) {
    NotificationCenter::defaultCenter().post(name, self<CHPieChart>());
}

// --- Properties ----------------------------------------------------------------------

void CHPieChart::setPieRadius(CGFloat radius) {
    // The sign is dropped before the comparison, so setting -50 on a radius of 50 changes nothing.
    radius = std::fabs(radius);
    if (radius == pieRadius_) return;
    pieRadius_ = radius;
    setNeedsDisplay();
    // Labels sit at a distance measured from the outer radius, so they must move with it.
    repositionAllLabelAnnotations();
}

void CHPieChart::setPieInnerRadius(CGFloat radius) {
    radius = std::fabs(radius);
    if (radius == pieInnerRadius_) return;
    pieInnerRadius_ = radius;
    // Label distance does not depend on the inner radius, so a redraw is enough here.
    setNeedsDisplay();
}

void CHPieChart::setStartAngle(CGFloat angle) {
    if (angle == startAngle_) return;
    startAngle_ = angle;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CHPieChart::setSliceDirection(int direction) {
    if (direction == sliceDirection_) return;
    sliceDirection_ = direction;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CHPieChart::setCenterAnchor(CGPoint anchor) {
    if (anchor == centerAnchor_) return;
    centerAnchor_ = anchor;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CHPieChart::setBorderLineStyle(const Ref<CHLineStyle>& style) {
    if (style == borderLineStyle_) return;
    // The chart keeps its own copy, so it does not share the caller's object.
    borderLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    // Legend swatches are stroked with this style too, so the legend has to be redrawn along with
    // the chart.
    postLegendNotification(CHLegendNeedsRedrawForPlotNotification);
}

void CHPieChart::setOverlayFill(const Ref<CHFill>& fill) { overlayFill_ = fill ? fill->copy() : nullptr; }

bool CHPieChart::needsDisplayForKey(std::string_view key) {
    return key == "pieRadius" || key == "pieInnerRadius" || key == "startAngle" || key == "centerAnchor" ||
           CHPlot::needsDisplayForKey(key);
}

// These are shares of the total, not the raw values: raw widths 1 and 3 come back as 0.25 and
// 0.75.
Array CHPieChart::sliceWidths() const { return cachedSampleArrayForField(SliceWidthNormalized); }

void CHPieChart::setSliceWidths(const Array& widths) {
    cacheNumbers(Value(widths), SliceWidthNormalized);
    updateNormalizedData();
}

// --- Colours and angles --------------------------------------------------------------

Ref<CHColor> CHPieChart::defaultPieSliceColorForIndex(std::size_t index) {
    const std::array<float, 3>& hue = ColorLookupTable[index % 10];
    // Each full pass through the table lightens the colours by 0.1 per component. Index 16 takes
    // entry 6, the 0.5 grey, and gives 0.6.
    float lighter = float(index / 10) * 0.1f;
    return CHColor::colorWithComponentRed(hue[0] + lighter, hue[1] + lighter, hue[2] + lighter, 1.0);
}

Ref<CHFill> CHPieChart::sliceFillForIndex(std::size_t index) {
    Ref<CHPieChartDataSource> source = pieDataSource();
    // A source that answers for fills has the final say. If it returns null the slice gets no
    // fill; the default colour is used only when the source does not answer at all.
    if (source && source->answersQuestion(CHPieChartDataSource::SliceFills))
        return source->sliceFillForPieChart(*this, index);
    return CHFill::fillWithColor(defaultPieSliceColorForIndex(index));
}

CGFloat CHPieChart::radialOffsetForIndex(std::size_t index) {
    Ref<CHPieChartDataSource> source = pieDataSource();
    if (source && source->answersQuestion(CHPieChartDataSource::RadialOffsets))
        return source->radialOffsetForPieChart(*this, index);
    return 0;
}

// Converts a position in turns to radians from the start angle. With a start of 0, a quarter turn
// gives about 1.5708 counterclockwise and -1.5708 clockwise.
CGFloat CHPieChart::radiansForPieSliceValue(float fraction) const {
    float start = float(startAngle_);
    switch (sliceDirection_) {
    case int(CHPieDirection::CounterClockwise): return start + fraction * TwoPi;
    case int(CHPieDirection::Clockwise): return start - fraction * TwoPi;
    // An unknown direction collapses every position onto the start angle, and tap handling gives
    // up in that case.
    default: return start;
    }
}

float CHPieChart::normalizedPosition(double radians) {
    float position = float(radians / (2 * M_PI));
    // atan2 gives negative angles for half of the circle: -π/2 is -0.25 of a turn and becomes
    // 0.75.
    if (position < 0) position += 1.0f;
    // Brings a full turn back to 0, including a tiny negative angle that rounded up to 1.0 in the
    // addition above.
    return std::fmod(position, 1.0f);
}

// Expects the angle within one turn, while the slice ends may run past it because the caller keeps
// adding widths without wrapping.
bool CHPieChart::angleBetween(float angle, float startAngle, float endAngle) const {
    switch (sliceDirection_) {
    case int(CHPieDirection::CounterClockwise):
        if (angle >= startAngle && angle <= endAngle) return true;
        // Handles a slice that crosses the zero position. For a slice from 0.9 to 1.1, the angle
        // 0.05 fails the direct test but matches as 1.05.
        return endAngle > 1.0f && angle + 1.0f <= endAngle;
    case int(CHPieDirection::Clockwise):
        if (angle >= endAngle && angle <= startAngle) return true;
        // The clockwise mirror: for a slice from 0.1 down to -0.1, the angle 0.95 matches as
        // -0.05.
        return endAngle < 0.0f && angle - 1.0f >= endAngle;
    default: return false;
    }
}

// --- Loading -------------------------------------------------------------------------

void CHPieChart::reloadDataInIndexRange(CHIndexRange range) {
    CHPlot::reloadDataInIndexRange(range);
    // Only the requested records are fetched, and they are written at their own position in the
    // cache. Without a source an empty set is cached instead.
    if (dataSource()) cacheNumbers(numbersFromDataSourceForField(SliceWidth, range), SliceWidth, range.location);
    else cacheNumbers(CHPlotNumbers{}, SliceWidth);
    // Even a partial reload changes the total, so every share is worked out again, not just those
    // in the range.
    updateNormalizedData();
    Ref<CHPieChartDataSource> source = pieDataSource();
    // Tests whether either flag is set. Titles and fills from the source appear in the legend, so
    // fresh data may make it out of date.
    if (source && (source->answers() & (CHPieChartDataSource::LegendTitles | CHPieChartDataSource::SliceFills)))
        postLegendNotification(CHLegendNeedsRedrawForPlotNotification);
}

void CHPieChart::insertDataAtIndex(std::size_t index, std::size_t numberOfRecords) {
    CHPlot::insertDataAtIndex(index, numberOfRecords);
    postLegendNotification(CHLegendNeedsReloadEntriesForPlotNotification);
}

void CHPieChart::deleteDataInIndexRange(CHIndexRange range) {
    CHPlot::deleteDataInIndexRange(range);
    // Removing a record changes the total for the rest: widths 1, 1 and 2 without the last go from
    // shares of 0.25 each to 0.5 each.
    updateNormalizedData();
    postLegendNotification(CHLegendNeedsReloadEntriesForPlotNotification);
}

// Works in two passes, since the total must be known before any share. Raw widths 1, NaN, 3 give a
// total of 4, shares 0.25, NaN, 0.75 and running totals 0.25, 0.25, 1. The double and decimal
// branches follow the same steps, each in the cache's own precision.
void CHPieChart::updateNormalizedData() {
    const std::size_t count = cachedDataCount();
    CHPlotNumbers normalized, cumulative;
    if (count > 0 && doublePrecisionCache()) {
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            double value = cachedDoubleForField(SliceWidth, i);
            // One NaN in the sum would turn every share into NaN, so missing values are left out.
            if (!std::isnan(value)) sum += value;
        }
        Data widths(count * sizeof(double)), sums(count * sizeof(double));
        double running = 0;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t i = 0; i < count; ++i) {
            double value = cachedDoubleForField(SliceWidth, i);
            double width = nan;
            if (!std::isnan(value)) {
                running += value;
                // With a total of 0 there are no meaningful shares; NaN makes drawing skip the
                // slices and hides their labels.
                width = sum == 0 ? nan : value / sum;
            }
            // The running total is stored for missing slices too, so the label of the next slice
            // can read the entry just before its own.
            double share = sum == 0 ? nan : running / sum;
            std::memcpy(widths.data() + i * sizeof(double), &width, sizeof width);
            std::memcpy(sums.data() + i * sizeof(double), &share, sizeof share);
        }
        normalized = Value(std::move(widths));
        cumulative = Value(std::move(sums));
    } else if (count > 0) {
        NSDecimal sum = NSDecimalZero();
        for (std::size_t i = 0; i < count; ++i) {
            NSDecimal value = cachedDecimalForField(SliceWidth, i);
            if (!NSDecimalIsNotANumber(value)) sum = CHDecimalAdd(sum, value);
        }
        Data widths(count * sizeof(NSDecimal)), sums(count * sizeof(NSDecimal));
        NSDecimal running = NSDecimalZero();
        for (std::size_t i = 0; i < count; ++i) {
            NSDecimal value = cachedDecimalForField(SliceWidth, i);
            NSDecimal width = CHDecimalNaN();
            if (!NSDecimalIsNotANumber(value)) {
                running = CHDecimalAdd(running, value);
                width = CHDecimalDivide(value, sum);
            }
            NSDecimal share = CHDecimalDivide(running, sum);
            std::memcpy(widths.data() + i * sizeof(NSDecimal), &width, sizeof width);
            std::memcpy(sums.data() + i * sizeof(NSDecimal), &share, sizeof share);
        }
        // The decimal bytes travel with a descriptor of their sample type, whereas the double
        // branch hands over plain bytes.
        normalized = CHNumericData::numericDataWithData(std::move(widths), decimalDataType());
        cumulative = CHNumericData::numericDataWithData(std::move(sums), decimalDataType());
    }
    // With no cached records both sets are still empty here, and they replace whatever shares were
    // cached earlier.
    cacheNumbers(normalized, SliceWidthNormalized);
    cacheNumbers(cumulative, SliceWidthSum);
    Ref<CHPlotDataSource> source = dataSource();
    // Label positions depend on the shares, so relabelling comes after both caches are stored.
    // Without a source the range is empty.
    relabelIndexRange({0, source ? source->numberOfRecordsForPlot(*this) : 0});
}

// --- Drawing -------------------------------------------------------------------------

CGPoint CHPieChart::centerInPlotArea(const CHPlotArea& area) const {
    CGRect bounds = area.bounds();
    // The anchor is a fraction of the plot area's bounds: 0.5, 0.5 in a 300 by 200 area at the
    // origin gives 150, 100. The point is in the plot area's coordinates, so drawing and tap
    // handling convert it to the chart's own.
    return CGPointMake(bounds.origin.x + bounds.size.width * centerAnchor_.x,
                       bounds.origin.y + bounds.size.height * centerAnchor_.y);
}

// Adds only the outline; the caller begins the path before and closes it after. The angles are in
// radians, already turned in the slice direction.
void CHPieChart::addSliceToPath(CGContext& context, CGPoint center, CGFloat startingAngle, CGFloat finishingAngle) const {
    int clockwise = sliceDirection_ == int(CHPieDirection::Clockwise) ? 1 : 0;
    if (pieInnerRadius_ <= 0) {
        // Starting at the centre makes the arc's lead-in line one side of the wedge, and closing
        // the path adds the other.
        context.moveToPoint(center.x, center.y);
        context.addArc(center.x, center.y, pieRadius_, startingAngle, finishingAngle, clockwise);
    } else {
        context.addArc(center.x, center.y, pieRadius_, startingAngle, finishingAngle, clockwise);
        // The inner arc runs back from finish to start in the opposite direction, so the two arcs
        // and the lines joining them enclose just the ring segment.
        context.addArc(center.x, center.y, pieInnerRadius_, finishingAngle, startingAngle, !clockwise);
    }
}

void CHPieChart::drawOverlayInContext(CGContext& context, CGPoint center) const {
    if (!overlayFill_) return;
    context.saveGState();
    context.beginPath();
    if (pieInnerRadius_ <= 0) {
        context.moveToPoint(center.x, center.y);
        context.addArc(center.x, center.y, pieRadius_, 0, TwoPi, 0);
    } else {
        context.addArc(center.x, center.y, pieRadius_, 0, TwoPi, 0);
        // Running the inner circle against the outer one lets a nonzero winding fill leave the
        // hole empty.
        context.addArc(center.x, center.y, pieInnerRadius_, TwoPi, 0, 1);
    }
    context.closePath();
    overlayFill_->fillPathInContext(context);
    context.restoreGState();
}

void CHPieChart::renderAsVectorInContext(CGContext& context) {
    if (hiddenForDrawing() || cachedDataCount() == 0) return;
    Ref<CHPlotArea> area = plotArea();
    if (!area) return;
    CHPlot::renderAsVectorInContext(context);

    CGPoint center = area->convertPointToLayer(centerInPlotArea(*area), this);
    // The aligned centre is shared by the slices without an offset and by the overlay, so their
    // edges agree.
    if (alignsPointsToPixels()) center = CHAlignPointToUserSpace(context, center);

    float startingWidth = 0;
    for (std::size_t i = 0; i < cachedDataCount(); ++i) {
        float width = float(cachedDoubleForField(SliceWidthNormalized, i));
        // Skipping comes before the graphics state is saved, so saves and restores stay paired.
        if (std::isnan(width)) continue;
        CGFloat offset = radialOffsetForIndex(i);
        context.saveGState();
        CGFloat start = radiansForPieSliceValue(startingWidth);
        CGFloat finish = radiansForPieSliceValue(startingWidth + width);
        CGPoint sliceCenter = center;
        if (offset != 0) {
            // An offset slice moves outward along its middle angle: from 0 to π/2 with an offset
            // of 10, the centre shifts by about 7.07 in both x and y.
            CGFloat middle = (start + finish) / 2;
            sliceCenter = CGPointMake(center.x + std::cos(middle) * offset, center.y + std::sin(middle) * offset);
            // The shift can put the centre between pixels again, so it is aligned a second time.
            if (alignsPointsToPixels()) sliceCenter = CHAlignPointToUserSpace(context, sliceCenter);
        }
        Ref<CHFill> fill = sliceFillForIndex(i);
        if (fill) {
            context.beginPath();
            addSliceToPath(context, sliceCenter, start, finish);
            context.closePath();
            fill->fillPathInContext(context);
        }
        if (borderLineStyle_) {
            borderLineStyle_->setLineStyleInContext(context);
            context.beginPath();
            // The outline is built again because painting a path in Core Graphics uses it up.
            addSliceToPath(context, sliceCenter, start, finish);
            context.closePath();
            context.strokePath();
        }
        context.restoreGState();
        // Uses the plain share, so an offset moves one slice without disturbing the angles of
        // those after it.
        startingWidth += width;
    }
    // Drawn last so that it lies over the slices, around the centre without any slice offset.
    drawOverlayInContext(context, center);
}

// --- Labels --------------------------------------------------------------------------

void CHPieChart::positionLabelAnnotation(CHAnnotation& label, std::size_t index) {
    auto pinned = dynamic_cast<CHPlotSpaceAnnotation*>(&label);
    const Ref<CHLayer>& content = label.contentLayer();
    Ref<CHPlotArea> area = plotArea();
    if (!content || !area) {
        // Without content or a plot area there is nothing to measure from, so an earlier position
        // is cleared.
        if (pinned) pinned->setAnchorPlotPoint({});
        label.setDisplacement(CGPointZero);
        return;
    }
    // The annotation is pinned to the centre of the pie; the displacement set further down carries
    // it out to its slice.
    if (pinned && plotSpace()) pinned->setAnchorPlotPoint(plotSpace()->plotPointForPlotAreaViewPoint(centerInPlotArea(*area)));

    double width = cachedDoubleForField(SliceWidthNormalized, index);
    if (std::isnan(width)) {
        content->setHidden(true);
        return;
    }
    CGFloat distance = pieRadius_ + labelOffset() + radialOffsetForIndex(index);
    // The first slice has no predecessor, and the test also keeps the unsigned index from wrapping
    // below 0.
    double previous = index > 0 ? cachedDoubleForField(SliceWidthSum, index - 1) : 0.0;
    // Half the width past the slice's start is its middle: a previous total of 0.25 and a width of
    // 0.5 give 0.5, half a turn from the start angle.
    CGFloat angle = radiansForPieSliceValue(float(previous + width / 2));
    label.setDisplacement(CGPointMake(distance * std::cos(angle), distance * std::sin(angle)));
    // The same label may have been hidden earlier, when its slice had no share, so it has to be
    // shown again.
    content->setHidden(false);
}

// --- Taps ----------------------------------------------------------------------------

bool CHPieChart::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    Ref<CHGraph> owner = graph();
    Ref<CHPlotArea> area = plotArea();
    if (!owner || !area) return false;
    Ref<CHPieChartDelegate> delegate = pieDelegate();
    // Slice selection exists only to tell the pie delegate, so without one the base class handles
    // the tap.
    if (!delegate) return CHPlot::pointingDeviceDownEvent(event, point);
    if (cachedDataCount() == 0) return false;

    // The touch and the centre both in the chart's own coordinates.
    CGPoint touch = owner->convertPointToLayer(point, this);
    CGPoint center = area->convertPointToLayer(centerInPlotArea(*area), this);
    double dx = touch.x - center.x, dy = touch.y - center.y;
    double distanceSquared = dx * dx + dy * dy;
    // Expressed as a fraction of a turn, so that it compares directly with the accumulated shares.
    float angle = normalizedPosition(std::atan2(dy, dx));
    // Squared radii are compared with the squared distance, which avoids a square root.
    double innerSquared = pieInnerRadius_ * pieInnerRadius_, outerSquared = pieRadius_ * pieRadius_;
    float start = normalizedPosition(startAngle_);

    for (std::size_t i = 0; i < cachedDataCount(); ++i) {
        float width = float(cachedDoubleForField(SliceWidthNormalized, i));
        if (std::isnan(width)) continue;
        float end;
        if (sliceDirection_ == int(CHPieDirection::CounterClockwise)) end = start + width;
        else if (sliceDirection_ == int(CHPieDirection::Clockwise)) end = start - width;
        else return false;

        double offsetDistanceSquared = distanceSquared;
        float offsetAngle = angle;
        if (CGFloat offset = radialOffsetForIndex(i); offset != 0) {
            // The middle in radians is 2π times the average of start and end, which reduces to π *
            // (start + end).
            double middle = M_PI * (start + end);
            // Instead of moving the slice outward, its offset is taken off the touch, giving the
            // touch as seen from the slice's own centre.
            double ox = dx - std::cos(middle) * offset, oy = dy - std::sin(middle) * offset;
            offsetDistanceSquared = ox * ox + oy * oy;
            offsetAngle = normalizedPosition(std::atan2(oy, ox));
        }
        if (!angleBetween(angle, start, end)) {
            // The next slice starts where this one ends, so the position must advance even when
            // the slice is not hit.
            start = end;
            continue;
        }
        if (!angleBetween(offsetAngle, start, end)) return false;
        // Both edges count as hits. A full pie has an inner radius of 0, so its centre counts as
        // well.
        if (offsetDistanceSquared >= innerSquared && offsetDistanceSquared <= outerSquared) {
            delegate->pieChartSliceWasSelectedAtRecordIndex(*this, i);
            return true;
        }
        start = end;
    }
    return false;
}

// --- Legend --------------------------------------------------------------------------

std::size_t CHPieChart::numberOfLegendEntries() {
    // The count comes from the cache, so pending data has to be loaded first. Slices without a
    // share still get an entry.
    reloadDataIfNeeded();
    return cachedDataCount();
}

std::optional<std::string> CHPieChart::titleForLegendEntryAtIndex(std::size_t index) {
    Ref<CHPieChartDataSource> source = pieDataSource();
    // The source's answer is returned as it is, even when it holds no title; the base class is
    // asked only if the source does not provide titles.
    if (source && source->answersQuestion(CHPieChartDataSource::LegendTitles))
        return source->legendTitleForPieChart(*this, index);
    return CHPlot::titleForLegendEntryAtIndex(index);
}

void CHPieChart::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                                     CGContext& context) {
    // The base class draws first, so the slice's fill and border end up on top of it.
    CHPlot::drawSwatchForLegend(legend, index, rect, context);
    Ref<CHFill> fill = sliceFillForIndex(index);
    if (!fill && !borderLineStyle_) return;
    if (fill) {
        addSwatchPath(context, rect, legend.cornerRadius);
        fill->fillPathInContext(context);
    }
    if (borderLineStyle_) {
        borderLineStyle_->setLineStyleInContext(context);
        // The swatch path is added again because filling has already consumed the first one.
        addSwatchPath(context, rect, legend.cornerRadius);
        context.strokePath();
    }
}

// --- Archiving -----------------------------------------------------------------------

void CHPieChart::encodeWithCoder(NSCoder& coder) const {
    // The base class writes its part first, and decoding reads in the same order. The key strings
    // here must match those in decodeProperties exactly, or the values will not be found.
    CHPlot::encodeWithCoder(coder);
    encodeCGFloat(coder, pieRadius_, "CHPieChart.pieRadius");
    encodeCGFloat(coder, pieInnerRadius_, "CHPieChart.pieInnerRadius");
    encodeCGFloat(coder, startAngle_, "CHPieChart.startAngle");
    coder.encodeInteger(sliceDirection_, "CHPieChart.sliceDirection");
    encodeCHPoint(coder, centerAnchor_, "CHPieChart.centerAnchor");
    coder.encodeObject(borderLineStyle_, "CHPieChart.borderLineStyle");
    coder.encodeObject(overlayFill_, "CHPieChart.overlayFill");
}

// Assigns the fields directly instead of calling the setters, so no redraw, label move or legend
// notice is triggered while the chart is still being restored.
void CHPieChart::decodeProperties(NSCoder& coder) {
    CHPlot::decodeProperties(coder);
    pieRadius_ = decodeCGFloatForKey(coder, "CHPieChart.pieRadius");
    pieInnerRadius_ = decodeCGFloatForKey(coder, "CHPieChart.pieInnerRadius");
    startAngle_ = decodeCGFloatForKey(coder, "CHPieChart.startAngle");
    sliceDirection_ = static_cast<int>(coder.decodeInteger("CHPieChart.sliceDirection"));
    centerAnchor_ = decodeCHPointForKey(coder, "CHPieChart.centerAnchor");
    Ref<CHLineStyle> border = coder.decodeObjectOfClass<CHLineStyle>("CHPieChart.borderLineStyle");
    // Copied just as the setter does, so the chart owns its style; a missing entry leaves the
    // slices without a border.
    borderLineStyle_ = border ? border->copy() : nullptr;
    Ref<CHFill> overlay = coder.decodeObjectOfClass<CHFill>("CHPieChart.overlayFill");
    overlayFill_ = overlay ? overlay->copy() : nullptr;
}

} // namespace zd
