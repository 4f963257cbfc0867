/*
 * Draws a line through a series of x and y records, with up to two fills between that line and
 * base values, a symbol at each point and a legend swatch. Reloading caches the numbers and any
 * per-record symbols. Rendering then picks the records to draw, maps them to view points, finds
 * the first and last, and builds paths from them. Presses run the same selection and mapping to
 * find the nearest record. The steps share vectors indexed by record, in which a NaN point means
 * there is nothing to draw and breaks the line.
 */
#include "charts/CHScatterPlot.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGraph.h"
#include "charts/CHLineStyle.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHPlotSymbol.h"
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

// Runs during static initialisation, so the class is registered by name before a plot is built.
// The constructor mentions the flag only to keep it in use.
const bool registered = detail::registerChartClass<CHScatterPlot>("CHScatterPlot");

// Serves as two markers: a view point that does not exist, and a baseline that newDataLinePath
// must not close to.
constexpr CGFloat NaN = std::numeric_limits<CGFloat>::quiet_NaN();

// One missing coordinate is enough to rule a point out. The test needs isnan because NaN compares
// unequal even to itself.
bool validPoint(CGPoint p) { return !std::isnan(p.x) && !std::isnan(p.y); }

} // namespace

// Both base values start as NaN, so setting a fill alone paints nothing: a base value has to be
// set as well.
CHScatterPlot::CHScatterPlot(CGRect frame)
    : CHPlot(frame), dataLineStyle_(CHLineStyle::lineStyle()), areaBaseValue_(CHDecimalNaN()), areaBaseValue2_(CHDecimalNaN()) {
    (void)registered;
    setLabelField(Y);
}

// Called by the setters of what the swatch depends on: line style, shared symbol, fills and base
// values. A new property that alters drawSwatchForLegend needs this call too.
void CHScatterPlot::postLegendRedraw() {
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

// --- Properties ----------------------------------------------------------------------

void CHScatterPlot::setInterpolation(int interpolation) {
    // The legend is not told, since the swatch line is straight whatever the interpolation. The
    // number is not checked here; an unsupported one raises when newDataLinePath joins two points.
    if (interpolation == interpolation_) return;
    interpolation_ = interpolation;
    setNeedsDisplay();
}

void CHScatterPlot::setDataLineStyle(const Ref<CHLineStyle>& style) {
    if (style == dataLineStyle_) return;
    // The plot keeps the result of copy(), not the caller's object, and the same holds for the
    // symbol and fill setters below. Null is accepted and means no line.
    dataLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHScatterPlot::setPlotSymbol(const Ref<CHPlotSymbol>& symbol) {
    if (symbol == plotSymbol_) return;
    plotSymbol_ = symbol ? symbol->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHScatterPlot::setAreaFill(const Ref<CHFill>& fill) {
    if (fill == areaFill_) return;
    areaFill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHScatterPlot::setAreaFill2(const Ref<CHFill>& fill) {
    if (fill == areaFill2_) return;
    areaFill2_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHScatterPlot::setAreaBaseValue(const NSDecimal& value) {
    // Setting NaN switches the matching fill off in rendering without removing the fill object.
    if (CHDecimalEquals(value, areaBaseValue_)) return;
    areaBaseValue_ = value;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHScatterPlot::setAreaBaseValue2(const NSDecimal& value) {
    if (CHDecimalEquals(value, areaBaseValue2_)) return;
    areaBaseValue2_ = value;
    setNeedsDisplay();
    postLegendRedraw();
}

// Replaces the whole per-record list; nullopt returns every record to the shared symbol. The
// swatch draws only the shared symbol, so no legend redraw is posted.
void CHScatterPlot::setPlotSymbols(std::optional<std::vector<Ref<CHPlotSymbol>>> symbols) {
    plotSymbols_ = std::move(symbols);
    setNeedsDisplay();
}

Array CHScatterPlot::xValues() const { return cachedSampleArrayForField(X); }
void CHScatterPlot::setXValues(const Array& values) { cacheNumbers(Value(values), X); }
Array CHScatterPlot::yValues() const { return cachedSampleArrayForField(Y); }
void CHScatterPlot::setYValues(const Array& values) { cacheNumbers(Value(values), Y); }

std::vector<std::size_t> CHScatterPlot::fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const {
    switch (coordinate) {
    case CHPlotCoordinate::X: return {X};
    case CHPlotCoordinate::Y: return {Y};
    }
    // Reached only with a value outside the two enumerators.
    CHRaise(CHExceptionName, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

Ref<CHPlotSymbol> CHScatterPlot::plotSymbolForRecordIndex(std::size_t index) const {
    // A null entry within the list is returned as null, so that record gets no symbol rather than
    // the shared one. The shared symbol applies only when there is no list or the index lies past
    // its end.
    if (plotSymbols_ && index < plotSymbols_->size()) return (*plotSymbols_)[index];
    return plotSymbol_;
}

// --- Loading -------------------------------------------------------------------------

void CHScatterPlot::reloadDataInIndexRange(CHIndexRange range) {
    CHPlot::reloadDataInIndexRange(range);
    // Null when the source is not of the scatter kind. Its numbers are still loaded below, but it
    // is not asked for symbols.
    auto source = std::dynamic_pointer_cast<CHScatterPlotDataSource>(dataSource());
    if (!dataSource()) {
        // Without a source both fields are emptied together, which keeps their sample counts
        // equal; rendering raises when they differ.
        cacheNumbers(CHPlotNumbers{}, X);
        cacheNumbers(CHPlotNumbers{}, Y);
        plotSymbols_.reset();
        return;
    }
    // The third argument is the record at which the new numbers go, so a partial reload leaves the
    // records before it in place.
    cacheNumbers(numbersFromDataSourceForField(X, range), X, range.location);
    cacheNumbers(numbersFromDataSourceForField(Y, range), Y, range.location);
    bool many = source && source->answersQuestion(CHScatterPlotDataSource::SymbolsForRange);
    bool one = source && source->answersQuestion(CHScatterPlotDataSource::SymbolForRecord);
    if (!many && !one) {
        // Dropping the list, rather than filling it with nulls, lets the shared symbol show again.
        plotSymbols_.reset();
        return;
    }
    std::size_t records = source->numberOfRecordsForPlot(*this);
    if (!plotSymbols_) plotSymbols_.emplace();
    // The list only grows here, and new places are null until the range below fills them. Symbols
    // outside the reloaded range are kept.
    if (plotSymbols_->size() < records) plotSymbols_->resize(records);
    std::vector<Ref<CHPlotSymbol>>& symbols = *plotSymbols_;
    if (many) {
        std::vector<Ref<CHPlotSymbol>> given = source->symbolsForScatterPlot(*this, range);
        // Both ends are clamped so that the iterators stay valid. With 10 symbols and a range of 8
        // to 13, end is 10 and start is 8, so two entries are replaced by those given.
        std::size_t end = std::min(range.end(), symbols.size());
        std::size_t start = std::min(range.location, end);
        symbols.erase(symbols.begin() + std::ptrdiff_t(start), symbols.begin() + std::ptrdiff_t(end));
        symbols.insert(symbols.begin() + std::ptrdiff_t(start), given.begin(), given.end());
    } else {
        for (std::size_t i = range.location; i < range.end() && i < symbols.size(); ++i)
            symbols[i] = source->symbolForScatterPlot(*this, i);
    }
}

void CHScatterPlot::insertDataAtIndex(std::size_t index, std::size_t numberOfRecords) {
    // New records get null places so that later symbols stay with their own records. An index at
    // or past the end of the list leaves it as it is, and those records use the shared symbol.
    if (plotSymbols_ && index < plotSymbols_->size())
        plotSymbols_->insert(plotSymbols_->begin() + std::ptrdiff_t(index), numberOfRecords, nullptr);
    CHPlot::insertDataAtIndex(index, numberOfRecords);
}

void CHScatterPlot::deleteDataInIndexRange(CHIndexRange range) {
    CHPlot::deleteDataInIndexRange(range);
    if (!plotSymbols_) return;
    // Only the symbols that exist go: the list may be shorter than the data.
    std::size_t end = std::min(range.end(), plotSymbols_->size());
    std::size_t start = std::min(range.location, end);
    plotSymbols_->erase(plotSymbols_->begin() + std::ptrdiff_t(start), plotSymbols_->begin() + std::ptrdiff_t(end));
}

// --- Drawing pipeline ----------------------------------------------------------------

std::vector<bool> CHScatterPlot::calculatePointsToDraw(bool visibleOnly) const {
    // Chooses which records take part, one flag per record. A flag does not promise a usable
    // point, because the shortcut below also flags records with missing values.
    const std::size_t n = cachedDataCount();
    std::vector<bool> drawn(n, false);
    if (n == 0) return drawn;
    // A fill's outline needs its off-screen corners, and dashes are measured from the start of the
    // path, so dropping hidden points would shift the pattern. In these cases every record is
    // drawn, even when visibleOnly is true.
    if (areaFill_ || areaFill2_ || (dataLineStyle_ && !dataLineStyle_->dashPattern().empty())) {
        std::fill(drawn.begin(), drawn.end(), true);
        return drawn;
    }
    // A line that crosses the top or bottom of the view is drawn as one
    // that crosses a side is.
    return recordsToDraw(recordPositions(X, Y, YComparison::OnlyWhenXInside), visibleOnly, /*ySegments=*/true);
}

std::vector<CGPoint> CHScatterPlot::calculateViewPoints(const std::vector<bool>& drawn) const {
    // Starts with NaN everywhere, so records that are not drawn or have no view point need no
    // further handling and the indices still match the records.
    std::vector<CGPoint> points(drawn.size(), CGPointMake(NaN, NaN));
    const ViewMapping mapping = viewMapping();
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i])
            if (std::optional<CGPoint> point = viewPointOfRecord(mapping, i, X, Y)) points[i] = *point;
    return points;
}

void CHScatterPlot::alignViewPointsToUserSpace(std::vector<CGPoint>& points, CGContext& context,
                                               const std::vector<bool>& drawn) const {
    for (std::size_t i = 0; i < points.size() && i < drawn.size(); ++i)
        if (drawn[i]) points[i] = CHAlignPointToUserSpace(context, points[i]);
}

// Finds the first flagged record when lowerBound is true and the last one otherwise, or NotFound
// when none is flagged.
std::size_t CHScatterPlot::extremeDrawnPointIndex(const std::vector<bool>& drawn, bool lowerBound) {
    if (drawn.empty()) return NotFound;
    if (lowerBound) {
        auto it = std::find(drawn.begin(), drawn.end(), true);
        return it == drawn.end() ? NotFound : std::size_t(it - drawn.begin());
    }
    auto it = std::find(drawn.rbegin(), drawn.rend(), true);
    // Turns a distance from the back into an index. For flags 0, 1, 1, 0 the reverse search stops
    // after 1 step, giving 4 - 1 - 1 = 2.
    return it == drawn.rend() ? NotFound : drawn.size() - 1 - std::size_t(it - drawn.rbegin());
}

// Builds one subpath for each unbroken run of valid points. With a real baseline each run is
// closed down to it for filling; with NaN the runs stay open for stroking.
CGPath CHScatterPlot::newDataLinePath(const std::vector<CGPoint>& points, CHIndexRange range, CGFloat baseline) const {
    CGPath path;
    bool open = false;
    CGFloat firstX = 0, lastX = 0;
    // Drops from the last point to the baseline, goes back beneath the first point and closes.
    // Each run is closed separately, so a gap in the data is also a gap in the fill.
    auto closeRun = [&] {
        if (open && !std::isnan(baseline)) {
            path.addLineToPoint(lastX, baseline);
            path.addLineToPoint(firstX, baseline);
            path.closeSubpath();
        }
        open = false;
    };
    // The end is inclusive because the caller passes last - first as the length: first 2 and last
    // 5 give length 3, and points 2 to 5 are visited.
    for (std::size_t i = range.location; i <= range.location + range.length && i < points.size(); ++i) {
        CGPoint p = points[i];
        if (!validPoint(p)) {
            closeRun();
            continue;
        }
        if (!open) {
            path.moveToPoint(p.x, p.y);
            firstX = lastX = p.x;
            open = true;
            continue;
        }
        // Within an open run the point before is valid and inside the range, since an invalid one
        // would have closed the run. The index therefore cannot fall below zero.
        CGPoint previous = points[i - 1];
        switch (interpolation_) {
        case int(CHScatterInterpolation::Linear): path.addLineToPoint(p.x, p.y); break;
        case int(CHScatterInterpolation::StepAtPoint):
            // Holds the old y until the new x, then jumps: from (0, 0) to (10, 4) it passes
            // through (10, 0).
            path.addLineToPoint(p.x, previous.y);
            path.addLineToPoint(p.x, p.y);
            break;
        case int(CHScatterInterpolation::StepAtMidpoint): {
            // Jumps halfway between the points: from (0, 0) to (10, 4) it passes through (5, 0)
            // and (5, 4).
            CGFloat middle = (previous.x + p.x) * 0.5;
            path.addLineToPoint(middle, previous.y);
            path.addLineToPoint(middle, p.y);
            path.addLineToPoint(p.x, p.y);
            break;
        }
        default: CHRaise(CHExceptionName, "Interpolation method not supported in scatter plot.");
        }
        lastX = p.x;
    }
    closeRun();
    return path;
}

// Paints in a fixed order, fills first, then the line, then the symbols, so that each lies over
// the one before.
void CHScatterPlot::renderAsVectorInContext(CGContext& context) {
    Ref<CHMutableNumericData> xs = cachedNumbersForField(X), ys = cachedNumbersForField(Y);
    // A list holding only nulls does not count as symbols, so it cannot by itself cause any
    // drawing.
    bool anySymbols = plotSymbol_ ||
                      (plotSymbols_ && std::any_of(plotSymbols_->begin(), plotSymbols_->end(), [](const auto& s) { return s != nullptr; }));
    if (hiddenForDrawing() || !xs || !ys || cachedDataCount() == 0) return;
    if (!dataLineStyle_ && !areaFill_ && !areaFill2_ && !anySymbols) return;
    if (xs->numberOfSamples() != ys->numberOfSamples()) CHRaise(CHExceptionName, "Number of x and y values do not match");
    CHPlot::renderAsVectorInContext(context);

    std::vector<bool> drawn = calculatePointsToDraw(false);
    std::vector<CGPoint> points = calculateViewPoints(drawn);
    if (alignsPointsToPixels()) alignViewPointsToUserSpace(points, context, drawn);
    std::size_t first = extremeDrawnPointIndex(drawn, true), last = extremeDrawnPointIndex(drawn, false);
    // Must come before the range is formed, as NotFound is not an index.
    if (first == NotFound) return;
    CHIndexRange range{first, last - first};

    Ref<CHPlotSpace> space = plotSpace();
    Ref<CHPlotArea> area = plotArea();
    for (const auto& [fill, base] : {std::pair{areaFill_, areaBaseValue_}, std::pair{areaFill2_, areaBaseValue2_}}) {
        if (!fill || NSDecimalIsNotANumber(base)) continue;
        // Only the y of the converted point is used. The x of the first drawn record merely
        // completes the plot point that the space needs for the conversion.
        CGPoint basePoint = space ? space->plotAreaViewPointForPlotPoint({cachedDecimalForField(X, first), base}) : CGPointZero;
        if (area) basePoint = convertPointFromLayer(basePoint, area.get());
        context.beginPath();
        context.addPath(newDataLinePath(points, range, basePoint.y));
        fill->fillPathInContext(context);
    }
    if (dataLineStyle_) {
        context.beginPath();
        context.addPath(newDataLinePath(points, range, NaN));
        dataLineStyle_->setLineStyleInContext(context);
        context.strokePath();
    }
    if (anySymbols) {
        // Removes any shadow still set in the context, so that the one used for fills and line
        // does not fall on the symbols as well.
        context.setShadowWithColor(CGSizeZero, 0, std::nullopt);
        for (std::size_t i = first; i <= last; ++i) {
            if (!drawn[i]) continue;
            Ref<CHPlotSymbol> symbol = plotSymbolForRecordIndex(i);
            if (!symbol || !validPoint(points[i])) continue;
            if (useFastRendering()) symbol->renderInContext(context, points[i], contentsScale(), alignsPointsToPixels());
            else symbol->renderAsVectorInContext(context, points[i], 1.0);
        }
    }
}

// --- Presses and labels --------------------------------------------------------------

std::size_t CHScatterPlot::indexOfVisiblePointClosestToPlotAreaPoint(CGPoint point) const {
    // Selects with visibleOnly set, and plotAreaPointOfVisiblePointAtIndex does the same, so an
    // index found here refers to the same point there.
    std::vector<bool> drawn = calculatePointsToDraw(true);
    std::vector<CGPoint> points = calculateViewPoints(drawn);
    std::size_t start = extremeDrawnPointIndex(drawn, true);
    if (start == NotFound) return NotFound;
    std::size_t best = start;
    float bestDistance = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = start; i < points.size(); ++i) {
        float dx = float(point.x - points[i].x), dy = float(point.y - points[i].y);
        float distance = dx * dx + dy * dy;
        // Squared distances are enough for comparing. A NaN best is replaced by whatever comes
        // next, and a NaN distance never beats a real one, so records without a point lose to any
        // that have one. On a tie the earlier record wins.
        if (std::isnan(bestDistance) || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

CGPoint CHScatterPlot::plotAreaPointOfVisiblePointAtIndex(std::size_t index) const {
    std::vector<CGPoint> points = calculateViewPoints(calculatePointsToDraw(true));
    return index < points.size() ? points[index] : CGPointMake(NaN, NaN);
}

bool CHScatterPlot::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    Ref<CHGraph> owner = graph();
    Ref<CHPlotArea> area = plotArea();
    if (!owner || !area) return false;
    Ref<CHScatterPlotDelegate> delegate = scatterDelegate();
    // Without a scatter delegate the press is left to the base class and no symbol is looked up.
    if (!delegate) return CHPlot::pointingDeviceDownEvent(event, point);
    // The press is converted from the graph's coordinates to the plot area's before it is compared
    // with the view points.
    CGPoint press = owner->convertPointToLayer(point, area.get());
    std::size_t index = indexOfVisiblePointClosestToPlotAreaPoint(press);
    // Nothing visible: there is no point to look up.
    if (index == NotFound) return false;
    CGPoint centre = plotAreaPointOfVisiblePointAtIndex(index);
    Ref<CHPlotSymbol> symbol = plotSymbolForRecordIndex(index);
    CGSize size = symbol ? symbol->size() : CGSizeZero;
    // The box is centred on the point and widened by the margin on every side. A 10 by 10 symbol
    // with a margin of 5 gives a 20 by 20 box; without a symbol only the margin remains. Only the
    // nearest record is tested.
    CGRect box = CGRectMake(centre.x - size.width / 2 - plotSymbolMargin_, centre.y - size.height / 2 - plotSymbolMargin_,
                            size.width + 2 * plotSymbolMargin_, size.height + 2 * plotSymbolMargin_);
    if (!CGRectContainsPoint(box, press)) return false;
    delegate->scatterPlotPlotSymbolWasSelectedAtRecordIndex(*this, index);
    return true;
}

void CHScatterPlot::positionLabelAnnotation(CHAnnotation& label, std::size_t index) {
    Value x = cachedNumberForField(X, index), y = cachedNumberForField(Y, index);
    if (auto* pinned = dynamic_cast<CHPlotSpaceAnnotation*>(&label))
        pinned->setAnchorPlotPoint({CHDecimalFromNumber(x), CHDecimalFromNumber(y)});
    // A label whose record lacks either value is hidden, not removed, so it can reappear once the
    // values are there. The null checks come first, so doubleValue is not called on a null value.
    if (const Ref<CHLayer>& content = label.contentLayer())
        content->setHidden(x.isNull() || y.isNull() || std::isnan(x.doubleValue()) || std::isnan(y.doubleValue()));
    bool downward = false;
    // A y range of negative length runs downward, so the offset changes sign to keep the label on
    // the side of larger values. An offset of 5 becomes -5.
    if (Ref<CHPlotSpace> space = plotSpace())
        if (Ref<CHPlotRange> range = space->plotRangeForCoordinate(CHPlotCoordinate::Y)) downward = range->lengthDouble() < 0;
    label.setDisplacement(CGPointMake(0, downward ? -labelOffset() : labelOffset()));
}

void CHScatterPlot::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                                        CGContext& context) {
    CHPlot::drawSwatchForLegend(legend, index, rect, context);
    // The line and the shared symbol can appear together; a fill is shown only when the plot has
    // neither.
    if (dataLineStyle_) {
        dataLineStyle_->setLineStyleInContext(context);
        CGPoint from = CHAlignPointToUserSpace(context, CGPointMake(CGRectGetMinX(rect), CGRectGetMidY(rect)));
        CGPoint to = CHAlignPointToUserSpace(context, CGPointMake(CGRectGetMaxX(rect), CGRectGetMidY(rect)));
        context.beginPath();
        context.moveToPoint(from.x, from.y);
        context.addLineToPoint(to.x, to.y);
        context.strokePath();
    }
    if (plotSymbol_) {
        plotSymbol_->renderInContext(context, CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect)), contentsScale(), true);
    } else if (!dataLineStyle_ && (areaFill_ || areaFill2_)) {
        if (areaFill_ && areaFill2_) {
            // The clip keeps both halves inside the rounded swatch, and restoring the state
            // afterwards stops it from affecting later drawing.
            context.saveGState();
            addSwatchPath(context, rect, legend.cornerRadius);
            context.clip();
            CGRect lower = CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height / 2);
            CGRect upper = CGRectMake(rect.origin.x, CGRectGetMidY(rect), rect.size.width, rect.size.height / 2);
            // The fill with the larger base value takes the half with the larger y. With bases 0
            // and 5 the first fill goes in the lower half and the second in the upper; equal bases
            // give the same layout.
            bool secondAbove = CHDecimalGreaterThanOrEqualTo(areaBaseValue2_, areaBaseValue_);
            (secondAbove ? areaFill_ : areaFill2_)->fillRect(lower, context);
            (secondAbove ? areaFill2_ : areaFill_)->fillRect(upper, context);
            context.restoreGState();
        } else {
            addSwatchPath(context, rect, legend.cornerRadius);
            (areaFill_ ? areaFill_ : areaFill2_)->fillPathInContext(context);
        }
    }
}

// --- Archiving -----------------------------------------------------------------------

void CHScatterPlot::encodeWithCoder(NSCoder& coder) const {
    // The keys have to match those in decodeProperties. The per-record symbols are not archived.
    CHPlot::encodeWithCoder(coder);
    coder.encodeInteger(interpolation_, "CHScatterPlot.interpolation");
    coder.encodeObject(dataLineStyle_, "CHScatterPlot.dataLineStyle");
    coder.encodeObject(plotSymbol_, "CHScatterPlot.plotSymbol");
    coder.encodeObject(areaFill_, "CHScatterPlot.areaFill");
    coder.encodeObject(areaFill2_, "CHScatterPlot.areaFill2");
    coder.encodeDecimalNumber(areaBaseValue_, "CHScatterPlot.areaBaseValue");
    coder.encodeDecimalNumber(areaBaseValue2_, "CHScatterPlot.areaBaseValue2");
    encodeCGFloat(coder, plotSymbolMargin_, "CHScatterPlot.plotSymbolMarginForHitDetection");
}

void CHScatterPlot::decodeProperties(NSCoder& coder) {
    // Fields are assigned directly, not through the setters, so decoding itself asks for no redraw
    // and posts no legend notification.
    CHPlot::decodeProperties(coder);
    interpolation_ = static_cast<int>(coder.decodeInteger("CHScatterPlot.interpolation"));
    Ref<CHLineStyle> line = coder.decodeObjectOfClass<CHLineStyle>("CHScatterPlot.dataLineStyle");
    dataLineStyle_ = line ? line->copy() : nullptr;
    Ref<CHPlotSymbol> symbol = coder.decodeObjectOfClass<CHPlotSymbol>("CHScatterPlot.plotSymbol");
    plotSymbol_ = symbol ? symbol->copy() : nullptr;
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHScatterPlot.areaFill");
    areaFill_ = fill ? fill->copy() : nullptr;
    Ref<CHFill> fill2 = coder.decodeObjectOfClass<CHFill>("CHScatterPlot.areaFill2");
    areaFill2_ = fill2 ? fill2->copy() : nullptr;
    // A base value absent from the archive becomes NaN, which leaves its fill unpainted, as in a
    // new plot.
    if (!coder.decodeDecimalNumber("CHScatterPlot.areaBaseValue", &areaBaseValue_)) areaBaseValue_ = CHDecimalNaN();
    if (!coder.decodeDecimalNumber("CHScatterPlot.areaBaseValue2", &areaBaseValue2_)) areaBaseValue2_ = CHDecimalNaN();
    plotSymbolMargin_ = decodeCGFloatForKey(coder, "CHScatterPlot.plotSymbolMarginForHitDetection");
    // Any earlier list is dropped, so the decoded shared symbol applies until a reload or
    // setPlotSymbols supplies another.
    plotSymbols_.reset();
}

} // namespace zd
