/*
 * Draws data points with error bars in up to four directions and, optionally, a filled band
 * between the high and low ends. Reloading caches the centre values and the four offsets; drawing
 * picks the records to draw, maps them to view coordinates, aligns them to pixels if asked, fills
 * the band and then strokes the bars. NaN marks a missing value along this path, so a record may
 * lack single ends or be skipped altogether. Legend swatches reuse the same bar drawing with a
 * record made from the swatch rectangle.
 */
#include "charts/CHRangePlot.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/detail/CHCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

namespace {

const bool registered = detail::registerChartClass<CHRangePlot>("CHRangePlot");

constexpr CGFloat NaN = std::numeric_limits<CGFloat>::quiet_NaN();

} // namespace

CHRangePlot::CHRangePlot(CGRect frame) : CHPlot(frame), barLineStyle_(CHLineStyle::lineStyle()) { (void)registered; }

// --- Properties ----------------------------------------------------------------------

void CHRangePlot::setBarLineStyle(const Ref<CHLineStyle>& style) {
    if (style == barLineStyle_) return;
    // The plot keeps a copy, so later changes to the caller's object have no effect here. The
    // legend is told as well because its swatch is drawn with this style.
    barLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

void CHRangePlot::setAreaFill(const Ref<CHFill>& fill) {
    if (fill == areaFill_) return;
    areaFill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

void CHRangePlot::setBarWidth(CGFloat width) {
    if (width == barWidth_) return;
    barWidth_ = width;
    setNeedsDisplay();
}

void CHRangePlot::setGapHeight(CGFloat height) {
    if (height == gapHeight_) return;
    gapHeight_ = height;
    setNeedsDisplay();
}

void CHRangePlot::setGapWidth(CGFloat width) {
    if (width == gapWidth_) return;
    gapWidth_ = width;
    setNeedsDisplay();
}

bool CHRangePlot::needsDisplayForKey(std::string_view key) {
    return key == "barWidth" || key == "gapHeight" || key == "gapWidth" || CHPlot::needsDisplayForKey(key);
}

Array CHRangePlot::xValues() const { return cachedSampleArrayForField(X); }
void CHRangePlot::setXValues(const Array& values) { cacheNumbers(Value(values), X); }
Array CHRangePlot::yValues() const { return cachedSampleArrayForField(Y); }
void CHRangePlot::setYValues(const Array& values) { cacheNumbers(Value(values), Y); }

// Lists just the centre field of each axis. High, Low, Left and Right hold distances from the
// centre rather than coordinates, so they belong to neither list.
std::vector<std::size_t> CHRangePlot::fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const {
    switch (coordinate) {
    case CHPlotCoordinate::X: return {X};
    case CHPlotCoordinate::Y: return {Y};
    }
    CHRaise(CHExceptionName, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

// --- Loading -------------------------------------------------------------------------

void CHRangePlot::reloadDataInIndexRange(CHIndexRange range) {
    CHPlot::reloadDataInIndexRange(range);
    for (std::size_t field : fieldIdentifiers()) {
        // The fetched numbers go in starting at the range's first index. Without a data source
        // each field is handed an empty set instead, and the range plays no part.
        if (dataSource()) cacheNumbers(numbersFromDataSourceForField(field, range), field, range.location);
        else cacheNumbers(CHPlotNumbers{}, field);
    }
}

// --- Drawing pipeline ----------------------------------------------------------------

std::vector<bool> CHRangePlot::calculatePointsToDraw(bool visibleOnly) const {
    // Unlike a scatter plot's line, only a step across a side of the view
    // keeps the record beyond it.
    return recordsToDraw(recordPositions(X, Y, YComparison::Always), visibleOnly, /*ySegments=*/false);
}

std::vector<CHRangePlot::ViewRecord> CHRangePlot::calculateViewPoints(const std::vector<bool>& drawn) const {
    // The result has one entry per record, index for index with drawn. Entries that are skipped
    // keep NaN in all six fields, which the drawing code takes as nothing to draw.
    std::vector<ViewRecord> records(drawn.size(), ViewRecord{NaN, NaN, NaN, NaN, NaN, NaN});
    // The ends are offsets from the centre, so the record is read in
    // doubles whatever the cache's precision.
    const ViewMapping view = viewMapping();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (!drawn[i]) continue;
        double x = cachedDoubleForField(X, i), y = cachedDoubleForField(Y, i);
        if (std::isnan(x) || std::isnan(y)) continue;
        CGPoint centre = view(x, y);
        ViewRecord& record = records[i];
        record.x = centre.x;
        record.y = centre.y;
        double high = cachedDoubleForField(High, i), low = cachedDoubleForField(Low, i);
        double left = cachedDoubleForField(Left, i), right = cachedDoubleForField(Right, i);
        // Offsets are in data units, so each end is mapped as a data point of its own. A record at
        // (2, 10) with high 3, low 4, left 0.5 and right 1 maps y at 13 and 6, and x at 1.5 and 3.
        // A missing offset removes just that end.
        record.high = std::isnan(high) ? NaN : view(x, y + high).y;
        record.low = std::isnan(low) ? NaN : view(x, y - low).y;
        record.left = std::isnan(left) ? NaN : view(x - left, y).x;
        record.right = std::isnan(right) ? NaN : view(x + right, y).x;
    }
    return records;
}

void CHRangePlot::alignViewPointsToUserSpace(std::vector<ViewRecord>& records, CGContext& context,
                                             const std::vector<bool>& drawn) const {
    for (std::size_t i = 0; i < records.size() && i < drawn.size(); ++i) {
        if (!drawn[i]) continue;
        ViewRecord& r = records[i];
        // The unaligned centre is saved because each end is aligned together with it. The aligned
        // centre is written back last.
        const CGFloat x = r.x, y = r.y;
        CGPoint centre = CHAlignPointToUserSpace(context, CGPointMake(x, y));
        r.high = CHAlignPointToUserSpace(context, CGPointMake(x, r.high)).y;
        r.low = CHAlignPointToUserSpace(context, CGPointMake(x, r.low)).y;
        r.left = CHAlignPointToUserSpace(context, CGPointMake(r.left, y)).x;
        r.right = CHAlignPointToUserSpace(context, CGPointMake(r.right, y)).x;
        r.x = centre.x;
        r.y = centre.y;
    }
}

void CHRangePlot::drawRangeInContext(CGContext& context, const ViewRecord& r, CGSize halfGap, CGFloat halfBar,
                                     bool alignPoints) const {
    // A record without a centre draws nothing, which is how records left out by
    // calculateViewPoints are passed over. A NaN end below drops both its stem and its cap.
    if (std::isnan(r.x) || std::isnan(r.y)) return;
    // Aligns again even when the record is already aligned, since adding a half gap or half bar
    // can move a point off the pixel grid.
    auto at = [&](CGFloat px, CGFloat py) {
        CGPoint p = CGPointMake(px, py);
        return alignPoints ? CHAlignPointToUserSpace(context, p) : p;
    };
    auto segment = [&](CGPoint from, CGPoint to) {
        context.moveToPoint(from.x, from.y);
        context.addLineToPoint(to.x, to.y);
    };
    // Stems begin this far from the centre, leaving a gap around it. With a gap height of 6, a
    // centre y of 50 and a high end at 80, the stem runs from 53 to 80 and the cap crosses it at
    // 80.
    const CGFloat gw = halfGap.width, gh = halfGap.height;
    context.beginPath();
    if (!std::isnan(r.high)) segment(at(r.x, r.y + gh), at(r.x, r.high));
    if (!std::isnan(r.low)) segment(at(r.x, r.y - gh), at(r.x, r.low));
    if (!std::isnan(r.high)) segment(at(r.x - halfBar, r.high), at(r.x + halfBar, r.high));
    if (!std::isnan(r.low)) segment(at(r.x - halfBar, r.low), at(r.x + halfBar, r.low));
    if (!std::isnan(r.left)) segment(at(r.x - gw, r.y), at(r.left, r.y));
    if (!std::isnan(r.right)) segment(at(r.x + gw, r.y), at(r.right, r.y));
    if (!std::isnan(r.left)) segment(at(r.left, r.y - halfBar), at(r.left, r.y + halfBar));
    if (!std::isnan(r.right)) segment(at(r.right, r.y - halfBar), at(r.right, r.y + halfBar));
    // The segments of one record share a path and are stroked in one go; stroking also clears the
    // path for the next record.
    context.strokePath();
}

void CHRangePlot::renderAsVectorInContext(CGContext& context) {
    Ref<CHMutableNumericData> xs = cachedNumbersForField(X), ys = cachedNumbersForField(Y);
    if (hiddenForDrawing() || !xs || !ys || cachedDataCount() == 0) return;
    // Centres are paired by index, so unequal counts leave no sensible pairing.
    if (xs->numberOfSamples() != ys->numberOfSamples()) CHRaise(CHExceptionName, "Number of x and y values do not match");

    std::vector<bool> drawn = calculatePointsToDraw(false);
    std::vector<ViewRecord> records = calculateViewPoints(drawn);
    if (alignsPointsToPixels()) alignViewPointsToUserSpace(records, context, drawn);
    auto first = std::find(drawn.begin(), drawn.end(), true);
    // Must come before lastIndex is computed: with nothing drawn, the reverse search would return
    // the full size and the unsigned subtraction would wrap around.
    if (first == drawn.end()) return;
    std::size_t firstIndex = std::size_t(first - drawn.begin());
    // Counts back from the end. For drawn = {0, 1, 1, 0, 0} the reverse search stops after 2
    // steps, giving 5 - 1 - 2 = 2, while firstIndex is 1.
    std::size_t lastIndex = drawn.size() - 1 - std::size_t(std::find(drawn.rbegin(), drawn.rend(), true) - drawn.rbegin());

    // The band is a single outline: forward along the high ends, then back along the low ends. A
    // record without one of these ends uses its centre there, so the band narrows to the centre on
    // that side. Filled first, it lies beneath the bars.
    if (areaFill_) {
        context.beginPath();
        bool started = false;
        for (std::size_t i = firstIndex; i <= lastIndex; ++i) {
            const ViewRecord& r = records[i];
            CGFloat y = std::isnan(r.high) ? r.y : r.high;
            if (std::isnan(r.x) || std::isnan(y)) continue;
            if (!started) context.moveToPoint(r.x, y);
            else context.addLineToPoint(r.x, y);
            started = true;
        }
        // The test compares before decrementing, so the body sees lastIndex down to firstIndex and
        // an unsigned index stops correctly at 0. With first 1 and last 2 it visits 2, then 1.
        for (std::size_t i = lastIndex + 1; i-- > firstIndex;) {
            const ViewRecord& r = records[i];
            CGFloat y = std::isnan(r.low) ? r.y : r.low;
            if (std::isnan(r.x) || std::isnan(y)) continue;
            if (!started) context.moveToPoint(r.x, y);
            else context.addLineToPoint(r.x, y);
            started = true;
        }
        if (started) areaFill_->fillPathInContext(context);
    }
    if (barLineStyle_) {
        // Set once for the whole loop; drawRangeInContext strokes each record but never touches
        // the style.
        barLineStyle_->setLineStyleInContext(context);
        for (std::size_t i = firstIndex; i <= lastIndex; ++i)
            drawRangeInContext(context, records[i], CGSizeMake(gapWidth_ * 0.5, gapHeight_ * 0.5), barWidth_ * 0.5,
                               alignsPointsToPixels());
    }
}

// --- Labels and legend ---------------------------------------------------------------

void CHRangePlot::positionLabelAnnotation(CHAnnotation& label, std::size_t index) {
    Value x = cachedNumberForField(X, index), y = cachedNumberForField(Y, index);
    // Labels are pinned to the centre of the record, not to the end of a bar. Annotations of
    // another type keep their anchor and only get the visibility and displacement below.
    if (auto* pinned = dynamic_cast<CHPlotSpaceAnnotation*>(&label))
        pinned->setAnchorPlotPoint({CHDecimalFromNumber(x), CHDecimalFromNumber(y)});
    // Sets the flag both ways, so a label hidden for a missing value shows again once x and y are
    // both present.
    if (const Ref<CHLayer>& content = label.contentLayer())
        content->setHidden(x.isNull() || y.isNull() || std::isnan(x.doubleValue()) || std::isnan(y.doubleValue()));
    // A negative length means the y axis runs downward, so the offset is negated to keep the label
    // on the side of larger values. An offset of 10 then gives (0, -10). With no space or range
    // the axis counts as upward.
    bool downward = false;
    if (Ref<CHPlotSpace> space = plotSpace())
        if (Ref<CHPlotRange> range = space->plotRangeForCoordinate(CHPlotCoordinate::Y)) downward = range->lengthDouble() < 0;
    label.setDisplacement(CGPointMake(0, downward ? -labelOffset() : labelOffset()));
}

void CHRangePlot::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                                      CGContext& context) {
    // The base draws first, so the fill and bars lie over whatever it paints.
    CHPlot::drawSwatchForLegend(legend, index, rect, context);
    if (areaFill_) {
        addSwatchPath(context, rect, legend.cornerRadius);
        areaFill_->fillPathInContext(context);
    }
    if (barLineStyle_) {
        barLineStyle_->setLineStyleInContext(context);
        // The centre is the middle of the swatch and the four ends are its edges, so no end is
        // missing and all stems and caps are drawn.
        ViewRecord record{CGRectGetMidX(rect), CGRectGetMidY(rect), CGRectGetMaxY(rect),
                          CGRectGetMinY(rect), CGRectGetMinX(rect), CGRectGetMaxX(rect)};
        // Each gap is limited to half the swatch, so the stems stay visible. With a width of 20
        // and a gap of 30 the half gap is min(30, 10) * 0.5 = 5, leaving 5 on each side.
        CGSize halfGap = CGSizeMake(std::min(gapWidth_, rect.size.width / 2) * 0.5,
                                    std::min(gapHeight_, rect.size.height / 2) * 0.5);
        // Caps are limited to the shorter side: a bar width of 12 in a 20 by 10 swatch gives a
        // half bar of 5. Swatches are aligned to pixels whatever the plot's own setting.
        drawRangeInContext(context, record, halfGap, std::min({barWidth_, rect.size.width, rect.size.height}) * 0.5, true);
    }
}

// --- Archiving -----------------------------------------------------------------------

void CHRangePlot::encodeWithCoder(NSCoder& coder) const {
    CHPlot::encodeWithCoder(coder);
    coder.encodeObject(barLineStyle_, "CHRangePlot.barLineStyle");
    encodeCGFloat(coder, barWidth_, "CHRangePlot.barWidth");
    encodeCGFloat(coder, gapHeight_, "CHRangePlot.gapHeight");
    encodeCGFloat(coder, gapWidth_, "CHRangePlot.gapWidth");
    coder.encodeObject(areaFill_, "CHRangePlot.areaFill");
}

void CHRangePlot::decodeProperties(NSCoder& coder) {
    CHPlot::decodeProperties(coder);
    Ref<CHLineStyle> line = coder.decodeObjectOfClass<CHLineStyle>("CHRangePlot.barLineStyle");
    // Copied as in the setter, so two plots whose archive shares one line style do not end up
    // sharing the object. Fields are assigned directly, without the redraw request and legend
    // notification the setters send.
    barLineStyle_ = line ? line->copy() : nullptr;
    barWidth_ = decodeCGFloatForKey(coder, "CHRangePlot.barWidth");
    gapHeight_ = decodeCGFloatForKey(coder, "CHRangePlot.gapHeight");
    gapWidth_ = decodeCGFloatForKey(coder, "CHRangePlot.gapWidth");
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHRangePlot.areaFill");
    areaFill_ = fill ? fill->copy() : nullptr;
}

} // namespace zd
