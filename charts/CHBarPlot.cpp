/*
 * Draws one bar per record, from a base to a tip, standing or lying. Reloading fills the caches of
 * locations, tips and, when bases vary, bases. From these barAtRecordIndex works out both end
 * points in the plot's own coordinates, and newBarPath turns them into the outline that drawing
 * and hit testing share. Widths and offsets can be given as plot or view lengths, and helpers
 * convert them either way. A property setter redraws the plot and, where the change reaches
 * further, also moves labels, asks for layout, reloads data or notifies the legend.
 */
#include "charts/CHBarPlot.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGradient.h"
#include "charts/CHGraph.h"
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
#include <cstring>

namespace zd {

namespace {

const bool registered = detail::registerChartClass<CHBarPlot>("CHBarPlot");

NSDecimal decimalOf(double value) { return CHDecimalFromDouble(value); }

} // namespace

CHBarPlot::CHBarPlot(CGRect frame)
    : CHPlot(frame), lineStyle_(CHLineStyle::lineStyle()), fill_(CHFill::fillWithColor(CHColor::blackColor())),
      barWidth_(decimalOf(0.5)), barOffset_(NSDecimalZero()), baseValue_(NSDecimalZero()) {
    (void)registered;
    setLabelOffset(10.0);
    // The tip is the value a label shows unless another field is chosen.
    setLabelField(Tip);
}

// Makes a bar plot shaded from the colour to black. The result is an ordinary CHBarPlot whose
// settings can be changed afterwards.
Ref<CHBarPlot> CHBarPlot::tubularBarPlotWithColor(const Ref<CHColor>& color, bool horizontalBars) {
    auto plot = make<CHBarPlot>();
    auto line = CHMutableLineStyle::lineStyle();
    line->setLineWidth(1.0);
    line->setLineColor(CHColor::blackColor());
    plot->setLineStyle(line);
    plot->setBarsAreHorizontal(horizontalBars);
    // 0.8 is a plot length, as the next call states, so bars at locations one unit apart leave a
    // gap of 0.2.
    plot->setBarWidth(decimalOf(0.8));
    plot->setBarWidthsAreInViewCoordinates(false);
    plot->setBarCornerRadius(2.0);
    Ref<CHGradient> gradient = CHGradient::gradientWithBeginningColor(color, CHColor::blackColor());
    // The angle turns by 90 degrees with the orientation, so the shading keeps its direction
    // relative to the bar. It is fixed here: changing the orientation later does not turn the
    // gradient.
    gradient->setAngle(horizontalBars ? -90.0 : 0.0);
    plot->setFill(CHFill::fillWithGradient(gradient));
    return plot;
}

// --- Properties ----------------------------------------------------------------------

void CHBarPlot::setLineStyle(const Ref<CHLineStyle>& style) {
    if (style == lineStyle_) return;
    lineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    // The legend swatch is drawn with the line style, the fill and the corner radius, so the
    // setters of these three notify it. Widths and offsets do not show there.
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

void CHBarPlot::setFill(const Ref<CHFill>& fill) {
    if (fill == fill_) return;
    fill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

void CHBarPlot::setBarWidth(const NSDecimal& width) {
    if (NSDecimalCompare(width, barWidth_) == NSComparisonResult::Same) return;
    // Labels need no move, since they sit on the bar's centre line, which the width does not
    // change.
    barWidth_ = width;
    setNeedsDisplay();
}

void CHBarPlot::setBarWidthScale(CGFloat scale) {
    if (scale == barWidthScale_) return;
    barWidthScale_ = scale;
    setNeedsDisplay();
}

void CHBarPlot::setBarOffset(const NSDecimal& offset) {
    if (NSDecimalCompare(offset, barOffset_) == NSComparisonResult::Same) return;
    barOffset_ = offset;
    setNeedsDisplay();
    // positionLabelAnnotation adds the offset to the anchor, so the labels have to follow the
    // bars.
    repositionAllLabelAnnotations();
}

void CHBarPlot::setBarOffsetScale(CGFloat scale) {
    if (scale == barOffsetScale_) return;
    barOffsetScale_ = scale;
    setNeedsDisplay();
    repositionAllLabelAnnotations();
}

void CHBarPlot::setBarCornerRadius(CGFloat radius) {
    if (radius == barCornerRadius_) return;
    // The sign is dropped, so the stored radius is not negative. Setting -2 when 2 is stored
    // passes the check above and stores 2 again.
    barCornerRadius_ = std::fabs(radius);
    setNeedsDisplay();
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

void CHBarPlot::setBaseValue(const NSDecimal& value) {
    if (CHDecimalEquals(value, baseValue_)) return;
    baseValue_ = value;
    setNeedsDisplay();
    // A new base can change which side of the tip a label belongs on, as well as the bars
    // themselves.
    setNeedsLayout();
}

void CHBarPlot::setBarsAreHorizontal(bool horizontal) {
    if (horizontal == barsAreHorizontal_) return;
    barsAreHorizontal_ = horizontal;
    setNeedsDisplay();
    setNeedsLayout();
}

void CHBarPlot::setBarBasesVary(bool vary) {
    if (vary == barBasesVary_) return;
    barBasesVary_ = vary;
    // Bases are cached only while they vary, so switching this on needs data that has not been
    // fetched, and switching it off needs the cache emptied.
    setDataNeedsReloading();
    setNeedsDisplay();
    setNeedsLayout();
}

const Ref<CHPlotRange>& CHBarPlot::plotRange() const { return plotRange_; }

// The range is used when locations are computed in reloadDataInIndexRange, so a new one shows
// after the next reload.
void CHBarPlot::setPlotRange(const Ref<CHPlotRange>& range) { plotRange_ = range ? range->copy() : nullptr; }

// These three join the keys CHPlot already names: as in Core Animation, a change to such a key
// makes the layer draw again.
bool CHBarPlot::needsDisplayForKey(std::string_view key) {
    return key == "barCornerRadius" || key == "barOffsetScale" || key == "barWidthScale" || CHPlot::needsDisplayForKey(key);
}

Array CHBarPlot::barLocations() const { return cachedSampleArrayForField(Location); }
// Writes straight into the cache, as the tip and base setters do. A later reload replaces the
// numbers, and without a data source it empties tips and bases.
void CHBarPlot::setBarLocations(const Array& locations) { cacheNumbers(Value(locations), Location); }
Array CHBarPlot::barTips() const { return cachedSampleArrayForField(Tip); }
void CHBarPlot::setBarTips(const Array& tips) { cacheNumbers(Value(tips), Tip); }
Array CHBarPlot::barBases() const { return cachedSampleArrayForField(Base); }
void CHBarPlot::setBarBases(const Array& bases) { cacheNumbers(Value(bases), Base); }

std::vector<std::size_t> CHBarPlot::fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const {
    switch (coordinate) {
    // Lying bars swap the roles of the axes: the tip is then measured along x and the location
    // along y.
    case CHPlotCoordinate::X: return {barsAreHorizontal_ ? std::size_t(Tip) : std::size_t(Location)};
    case CHPlotCoordinate::Y: return {barsAreHorizontal_ ? std::size_t(Location) : std::size_t(Tip)};
    }
    // Reached for a coordinate other than x or y, since both cases above return.
    CHRaise(CHExceptionName, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

// --- Loading -------------------------------------------------------------------------

void CHBarPlot::reloadDataInIndexRange(CHIndexRange range) {
    CHPlot::reloadDataInIndexRange(range);
    if (dataSource()) {
        // The last argument is the place in the cache where the fetched numbers go, so a partial
        // reload leaves the records outside the range alone.
        cacheNumbers(numbersFromDataSourceForField(Tip, range), Tip, range.location);
        if (barBasesVary_) cacheNumbers(numbersFromDataSourceForField(Base, range), Base, range.location);
        else cacheNumbers(CHPlotNumbers{}, Base);
    } else {
        // Without a data source there are no tips, so nothing is drawn until some are set by hand.
        cacheNumbers(CHPlotNumbers{}, Tip);
        cacheNumbers(CHPlotNumbers{}, Base);
    }

    const std::size_t k = range.length;
    // Locations are computed here, not fetched, when a plot range is set or there is no data
    // source. The range wins over a data source that could give locations.
    if (plotRange_ || !dataSource()) {
        bool doubles = doublePrecisionCache();
        // The buffer holds either doubles or decimals. The element size, the values written below
        // and the data type passed to the cache must all agree.
        Data bytes(k * (doubles ? sizeof(double) : sizeof(NSDecimal)));
        for (std::size_t i = 0; i < k; ++i) {
            if (doubles) {
                double value = double(i);
                if (plotRange_) {
                    // Spreads the records evenly with one on each end of the range: location 2,
                    // length 8 and 5 records give a step of 8 / 4 = 2 and the locations 2, 4, 6,
                    // 8, 10. A single record sits at the start, and its step of 1 avoids dividing
                    // by zero.
                    double step = k > 1 ? plotRange_->lengthDouble() / double(k - 1) : 1.0;
                    value = plotRange_->locationDouble() + step * double(i);
                }
                std::memcpy(bytes.data() + i * sizeof(double), &value, sizeof value);
            } else {
                // The same spacing in decimal arithmetic, so that a decimal cache is not rounded
                // through doubles. Without a plot range the location is simply the index.
                NSDecimal value = CHDecimalFromUnsignedLongLong(i);
                if (plotRange_) {
                    NSDecimal step = k > 1 ? CHDecimalDivide(plotRange_->length(), CHDecimalFromUnsignedLongLong(k - 1))
                                           : CHDecimalFromInteger(1);
                    value = CHDecimalAdd(plotRange_->location(), CHDecimalMultiply(step, value));
                }
                std::memcpy(bytes.data() + i * sizeof(NSDecimal), &value, sizeof value);
            }
        }
        cacheNumbers(CHMutableNumericData::numericDataWithData(std::move(bytes), doubles ? doubleDataType() : decimalDataType(),
                                                               CHShape{k}),
                     Location, range.location);
    } else {
        cacheNumbers(numbersFromDataSourceForField(Location, range), Location, range.location);
    }
}

// --- Geometry ------------------------------------------------------------------------

CGFloat CHBarPlot::lengthInView(const NSDecimal& length) const {
    // Already a view length, so no plot space is needed.
    if (barWidthsAreInViewCoordinates_) return CHDecimalCGFloatValue(length);
    auto space = cast<CHXYPlotSpace>(plotSpace());
    // Without an XY plot space and both of its ranges there is no scale to measure with, and the
    // length counts as zero.
    if (!space || !space->xRange() || !space->yRange()) return 0;
    std::vector<NSDecimal> origin{space->xRange()->location(), space->yRange()->location()};
    std::vector<NSDecimal> moved = origin;
    std::size_t axis = barsAreHorizontal_ ? 1 : 0;
    // Measures the length by mapping two plot points that differ by it along the width axis,
    // starting at the range's location. With a linear x range of 10 units over 200 points, a
    // length of 0.5 gives 10 points. The sign is kept, so an offset can go either way.
    moved[axis] = CHDecimalAdd(moved[axis], length);
    CGPoint from = space->plotAreaViewPointForPlotPoint(origin), to = space->plotAreaViewPointForPlotPoint(moved);
    return barsAreHorizontal_ ? to.y - from.y : to.x - from.x;
}

double CHBarPlot::doubleLengthInPlotCoordinates(const NSDecimal& length) const {
    if (!barWidthsAreInViewCoordinates_) return CHDecimalDoubleValue(length);
    Ref<CHPlotSpace> space = plotSpace();
    if (!space) return 0;
    CGFloat view = CHDecimalCGFloatValue(length);
    std::vector<double> from = space->doublePrecisionPlotPointForPlotAreaViewPoint(CGPointZero);
    // The opposite conversion to lengthInView. Both view coordinates move by the length and only
    // the wanted axis is read. With 10 units over 200 points, a view length of 10 becomes 0.5.
    std::vector<double> to = space->doublePrecisionPlotPointForPlotAreaViewPoint(CGPointMake(view, view));
    std::size_t axis = barsAreHorizontal_ ? 1 : 0;
    // A plot space that returns too few coordinates gives a length of zero instead of a read past
    // the end.
    if (from.size() <= axis || to.size() <= axis) return 0;
    return to[axis] - from[axis];
}

NSDecimal CHBarPlot::lengthInPlotCoordinates(const NSDecimal& length) const {
    // The decimal twin of doubleLengthInPlotCoordinates, used when the cache is not in doubles, so
    // that the label position stays decimal.
    if (!barWidthsAreInViewCoordinates_) return length;
    Ref<CHPlotSpace> space = plotSpace();
    if (!space) return NSDecimalZero();
    CGFloat view = CHDecimalCGFloatValue(length);
    std::vector<NSDecimal> from = space->plotPointForPlotAreaViewPoint(CGPointZero);
    std::vector<NSDecimal> to = space->plotPointForPlotAreaViewPoint(CGPointMake(view, view));
    std::size_t axis = barsAreHorizontal_ ? 1 : 0;
    if (from.size() <= axis || to.size() <= axis) return NSDecimalZero();
    return CHDecimalSubtract(to[axis], from[axis]);
}

std::optional<CGPoint> CHBarPlot::viewPointFor(std::size_t index, std::size_t valueField,
                                               const std::optional<NSDecimal>& value) const {
    // Finds where a record's field lies in the view. When a value is passed it stands in for the
    // cached field, which is how a fixed base is handled. No plot space leaves the point at zero.
    Ref<CHPlotSpace> space = plotSpace();
    CGPoint point = CGPointZero;
    if (doublePrecisionCache()) {
        double location = cachedDoubleForField(Location, index);
        double other = value ? CHDecimalDoubleValue(*value) : cachedDoubleForField(valueField, index);
        // A missing number has no place in the view. The empty result makes the callers leave out
        // the whole bar.
        if (std::isnan(location) || std::isnan(other)) return std::nullopt;
        // Plot points list x first, so for lying bars the value comes before the location.
        std::vector<double> plotPoint = barsAreHorizontal_ ? std::vector<double>{other, location}
                                                           : std::vector<double>{location, other};
        if (space) point = space->plotAreaViewPointForDoublePrecisionPlotPoint(plotPoint);
    } else {
        NSDecimal location = cachedDecimalForField(Location, index);
        NSDecimal other = value ? *value : cachedDecimalForField(valueField, index);
        if (NSDecimalIsNotANumber(location) || NSDecimalIsNotANumber(other)) return std::nullopt;
        std::vector<NSDecimal> plotPoint = barsAreHorizontal_ ? std::vector<NSDecimal>{other, location}
                                                              : std::vector<NSDecimal>{location, other};
        if (space) point = space->plotAreaViewPointForPlotPoint(plotPoint);
    }
    // The plot space answers in the plot area's coordinates; bars are drawn and hit-tested in the
    // plot's own.
    if (Ref<CHPlotArea> area = plotArea()) point = convertPointFromLayer(point, area.get());
    return point;
}

// Gives both ends of a bar on its centre line. The output points are written only on success, so
// callers must check the result before using them.
bool CHBarPlot::barAtRecordIndex(std::size_t index, CGPoint* basePoint, CGPoint* tipPoint) const {
    std::optional<CGPoint> tip = viewPointFor(index, Tip, std::nullopt);
    if (!tip) return false;
    std::optional<NSDecimal> base;
    // Left empty when bases vary, which makes viewPointFor read the cached Base field.
    if (!barBasesVary_) base = baseValue_;
    std::optional<CGPoint> bottom = viewPointFor(index, Base, base);
    if (!bottom) return false;
    // The offset is added in view coordinates, sideways to the bar and equally at both ends, so
    // the bar shifts without leaning.
    CGFloat offset = lengthInView(barOffset_) * barOffsetScale_;
    if (barsAreHorizontal_) {
        tip->y += offset;
        bottom->y += offset;
    } else {
        tip->x += offset;
        bottom->x += offset;
    }
    *basePoint = *bottom;
    *tipPoint = *tip;
    return true;
}

// Half, because the outline is built outwards from the centre line. A width of 0.8 at 20 points
// per unit with a scale of 1 gives 8.
CGFloat CHBarPlot::halfWidthInView() const { return lengthInView(barWidth_) * barWidthScale_ * 0.5; }

// Checks only the direction across the bar, so one end point is enough and a bar whose base is
// scrolled away along its length still counts as visible.
bool CHBarPlot::barIsVisibleWithBasePoint(CGPoint basePoint) const {
    CGFloat half = halfWidthInView();
    Ref<CHPlotArea> area = plotArea();
    CGRect bounds = area ? area->bounds() : this->bounds();
    CGFloat u = barsAreHorizontal_ ? basePoint.y : basePoint.x;
    CGFloat low = barsAreHorizontal_ ? CGRectGetMinY(bounds) : CGRectGetMinX(bounds);
    CGFloat high = barsAreHorizontal_ ? CGRectGetMaxY(bounds) : CGRectGetMaxX(bounds);
    // A bar that is partly inside is kept. With bounds from 0 to 200 and a half width of 8, a
    // centre at -5 reaches 3 and is drawn, while one at -9 reaches only -1 and is not.
    if (std::isnan(u) || u + half < low) return false;
    return !(u - half > high);
}

CGPath CHBarPlot::newBarPath(CGContext* context, CGPoint base, CGPoint tip) const {
    CGFloat half = halfWidthInView();
    // Moves a point sideways to the bar, which is along y for lying bars and along x for standing
    // ones.
    auto across = [&](CGPoint p, CGFloat d) {
        return barsAreHorizontal_ ? CGPointMake(p.x, p.y + d) : CGPointMake(p.x + d, p.y);
    };
    // The outline runs up one side, over the tip and down the other. The middle of the tip is a
    // point of its own because it ends the first rounded corner and starts the second.
    CGPoint base1 = across(base, half), tip1 = across(tip, half), tip2 = tip, tip3 = across(tip, -half),
            base2 = across(base, -half);
    // Only drawing has a context to align to. A hit test passes null and works with the unaligned
    // outline.
    if (alignsPointsToPixels() && context) {
        for (CGPoint* p : {&base1, &tip1, &tip2, &tip3, &base2}) *p = CHAlignPointToUserSpace(*context, *p);
    }
    CGFloat length = barsAreHorizontal_ ? std::fabs(tip.x - base.x) : std::fabs(tip.y - base.y);
    // Limited to the half width, so that the two corners do not overlap at the tip, and to the
    // length, so that they do not reach below the base. A radius of 10 with a half width of 8 and
    // a length of 3 becomes 3.
    CGFloat radius = std::min({barCornerRadius_, half, length});
    CGPath path;
    path.moveToPoint(base1.x, base1.y);
    // Each arc touches the line to its first point and the line from there to its second, so only
    // the tip corners are rounded. The base stays square.
    path.addArcToPoint(tip1.x, tip1.y, tip2.x, tip2.y, radius);
    path.addArcToPoint(tip3.x, tip3.y, base2.x, base2.y, radius);
    path.addLineToPoint(base2.x, base2.y);
    path.closeSubpath();
    return path;
}

// The outline by record, empty when the record lacks a number. Hit testing uses this form; drawing
// first checks visibility and then passes the points itself.
std::optional<CGPath> CHBarPlot::newBarPath(CGContext* context, std::size_t index) const {
    CGPoint base, tip;
    if (!barAtRecordIndex(index, &base, &tip)) return std::nullopt;
    return newBarPath(context, base, tip);
}

// --- Drawing -------------------------------------------------------------------------

void CHBarPlot::drawBarInContext(CGContext& context, std::size_t index) {
    CGPoint base, tip;
    if (!barAtRecordIndex(index, &base, &tip) || !barIsVisibleWithBasePoint(base)) return;
    CGPath path = newBarPath(&context, base, tip);
    auto source = std::dynamic_pointer_cast<CHBarPlotDataSource>(dataSource());
    // The plot's fill is the default. A data source that answers for fills can replace it per bar:
    // an empty optional keeps the default, while a null fill inside it leaves this bar unfilled.
    // The line style works the same way.
    Ref<CHFill> fill = fill_;
    if (source && source->answersQuestion(CHBarPlotDataSource::BarFills))
        if (std::optional<Ref<CHFill>> own = source->barFillForBarPlot(*this, index)) fill = *own;
    Ref<CHLineStyle> line = lineStyle_;
    if (source && source->answersQuestion(CHBarPlotDataSource::BarLineStyles))
        if (std::optional<Ref<CHLineStyle>> own = source->barLineStyleForBarPlot(*this, index)) line = *own;

    // The line style changes the context's state, which must not carry over to the next bar.
    context.saveGState();
    if (fill) {
        context.beginPath();
        context.addPath(path);
        fill->fillPathInContext(context);
    }
    if (line) {
        // Painting uses up the current path, so it is added again for the line. The line comes
        // after the fill so that the fill does not cover its inner half.
        context.beginPath();
        context.addPath(path);
        line->setLineStyleInContext(context);
        context.strokePath();
    }
    context.restoreGState();
}

void CHBarPlot::renderAsVectorInContext(CGContext& context) {
    Ref<CHMutableNumericData> locations = cachedNumbersForField(Location), tips = cachedNumbersForField(Tip);
    Ref<CHMutableNumericData> bases = cachedNumbersForField(Base);
    // Bases are required only when they vary; otherwise the cache for them is empty and baseValue_
    // is used.
    if (hiddenForDrawing() || !locations || !tips || (barBasesVary_ && !bases) || cachedDataCount() == 0) return;
    // One index reads all the caches, so their lengths must agree. The counts are checked before
    // anything is drawn.
    if (locations->numberOfSamples() != tips->numberOfSamples())
        CHRaise(CHExceptionName, "Number of bar locations and lengths do not match");
    if (barBasesVary_ && tips->numberOfSamples() != bases->numberOfSamples())
        CHRaise(CHExceptionName, "Number of bar lengths and bases do not match");
    CHPlot::renderAsVectorInContext(context);
    for (std::size_t i = 0; i < cachedDataCount(); ++i) drawBarInContext(context, i);
}

bool CHBarPlot::pointingDeviceDownEvent(UIEvent* event, CGPoint point) {
    Ref<CHGraph> owner = graph();
    if (!owner || !plotArea()) return false;
    Ref<CHBarPlotDelegate> delegate = barDelegate();
    // Without a bar delegate nobody can be told which bar was hit, so the press is left to CHPlot.
    if (!delegate) return CHPlot::pointingDeviceDownEvent(event, point);
    // The press and the bars both in the plot's own coordinates.
    CGPoint press = owner->convertPointToLayer(point, this);
    // Bars are tested in drawing order and the search stops at the first hit, so where bars
    // overlap the lower index is reported.
    for (std::size_t i = 0; i < cachedDataCount(); ++i) {
        std::optional<CGPath> bar = newBarPath(nullptr, i);
        if (bar && bar->containsPoint(press, false)) {
            delegate->barPlotBarWasSelectedAtRecordIndex(*this, i);
            return true;
        }
    }
    // No bar was hit, so the press is reported as not handled.
    return false;
}

// --- Labels and legend ---------------------------------------------------------------

void CHBarPlot::positionLabelAnnotation(CHAnnotation& label, std::size_t index) {
    NSDecimal base = barBasesVary_ ? cachedDecimalForField(Base, index) : baseValue_;
    Value location = cachedNumberForField(Location, index), tip = cachedNumberForField(Tip, index);
    // A tip equal to the base counts as positive, so the label of an empty bar goes to the
    // positive side.
    bool positive = CHDecimalGreaterThanOrEqualTo(CHDecimalFromNumber(tip), base);
    // On a range of negative length the values run the other way in the view, so the side has to
    // flip with them.
    if (Ref<CHPlotSpace> space = plotSpace())
        if (Ref<CHPlotRange> range = space->plotRangeForCoordinate(barsAreHorizontal_ ? CHPlotCoordinate::X : CHPlotCoordinate::Y))
            if (range->lengthDouble() < 0) positive = !positive;

    // The anchor is a plot point, so the bar offset is added as a plot length here, not as a view
    // length as in barAtRecordIndex. A location of 3 with an offset of 0.25 and an offset scale of
    // 2 gives 3.5.
    NSDecimal position;
    if (doublePrecisionCache())
        position = decimalOf(location.doubleValue() + doubleLengthInPlotCoordinates(barOffset_) * barOffsetScale_);
    else
        position = CHDecimalAdd(CHDecimalFromNumber(location),
                                CHDecimalMultiply(lengthInPlotCoordinates(barOffset_), CHDecimalFromCGFloat(barOffsetScale_)));
    NSDecimal tipValue = CHDecimalFromNumber(tip);
    if (auto* pinned = dynamic_cast<CHPlotSpaceAnnotation*>(&label))
        pinned->setAnchorPlotPoint(barsAreHorizontal_ ? std::vector<NSDecimal>{tipValue, position}
                                                      : std::vector<NSDecimal>{position, tipValue});
    // Pushes the label past the tip, away from the base. With a label offset of 10, a tip of -3
    // over a base of 0 gives -10, or +10 on a reversed range.
    CGFloat offset = positive ? labelOffset() : -labelOffset();
    // The displacement runs along the bar. After it, content whose record lacks a location or a
    // tip is hidden, and shown again once both are there.
    label.setDisplacement(barsAreHorizontal_ ? CGPointMake(offset, 0) : CGPointMake(0, offset));
    if (const Ref<CHLayer>& content = label.contentLayer())
        content->setHidden(std::isnan(location.doubleValue()) || location.isNull() || std::isnan(tip.doubleValue()) || tip.isNull());
}

void CHBarPlot::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect, CGContext& context) {
    CHPlot::drawSwatchForLegend(legend, index, rect, context);
    // The swatch uses the plot's own fill and line, not the ones a data source gives for single
    // bars.
    if (!fill_ && !lineStyle_) return;
    // Unlike a bar, the swatch is rounded at all four corners. The radius is held to half of each
    // side: 5 in a 10 by 6 rectangle becomes 3.
    CGPath outline;
    if (barCornerRadius_ <= 0) outline.addRect(rect);
    else outline = CreateRoundedRectPath(rect, std::min({barCornerRadius_, rect.size.width / 2, rect.size.height / 2}));
    if (fill_) {
        context.beginPath();
        context.addPath(outline);
        fill_->fillPathInContext(context);
    }
    if (lineStyle_) {
        lineStyle_->setLineStyleInContext(context);
        context.beginPath();
        context.addPath(outline);
        context.strokePath();
    }
}

// --- Archiving -----------------------------------------------------------------------

void CHBarPlot::encodeWithCoder(NSCoder& coder) const {
    // Each key below is read back under the same name in decodeProperties, so the two must change
    // together.
    CHPlot::encodeWithCoder(coder);
    coder.encodeObject(lineStyle_, "CHBarPlot.lineStyle");
    coder.encodeObject(fill_, "CHBarPlot.fill");
    coder.encodeDecimalNumber(barWidth_, "CHBarPlot.barWidth");
    encodeCGFloat(coder, barWidthScale_, "CHBarPlot.barWidthScale");
    coder.encodeDecimalNumber(barOffset_, "CHBarPlot.barOffset");
    encodeCGFloat(coder, barOffsetScale_, "CHBarPlot.barOffsetScale");
    encodeCGFloat(coder, barCornerRadius_, "CHBarPlot.barCornerRadius");
    coder.encodeDecimalNumber(baseValue_, "CHBarPlot.baseValue");
    coder.encodeBool(barsAreHorizontal_, "CHBarPlot.barsAreHorizontal");
    coder.encodeBool(barBasesVary_, "CHBarPlot.barBasesVary");
    coder.encodeBool(barWidthsAreInViewCoordinates_, "CHBarPlot.barWidthsAreInViewCoordinates");
    coder.encodeObject(plotRange_, "CHBarPlot.plotRange");
}

void CHBarPlot::decodeProperties(NSCoder& coder) {
    // The lines below set the fields directly instead of through the setters, so they send no
    // legend notice and ask for no redraw or reload.
    CHPlot::decodeProperties(coder);
    Ref<CHLineStyle> line = coder.decodeObjectOfClass<CHLineStyle>("CHBarPlot.lineStyle");
    // Copied as in setLineStyle, so the plot does not share a style with another object read from
    // the same archive. The fill and the plot range are treated alike.
    lineStyle_ = line ? line->copy() : nullptr;
    Ref<CHFill> fill = coder.decodeObjectOfClass<CHFill>("CHBarPlot.fill");
    fill_ = fill ? fill->copy() : nullptr;
    coder.decodeDecimalNumber("CHBarPlot.barWidth", &barWidth_);
    barWidthScale_ = decodeCGFloatForKey(coder, "CHBarPlot.barWidthScale");
    coder.decodeDecimalNumber("CHBarPlot.barOffset", &barOffset_);
    barOffsetScale_ = decodeCGFloatForKey(coder, "CHBarPlot.barOffsetScale");
    barCornerRadius_ = decodeCGFloatForKey(coder, "CHBarPlot.barCornerRadius");
    coder.decodeDecimalNumber("CHBarPlot.baseValue", &baseValue_);
    barsAreHorizontal_ = coder.decodeBool("CHBarPlot.barsAreHorizontal");
    barBasesVary_ = coder.decodeBool("CHBarPlot.barBasesVary");
    barWidthsAreInViewCoordinates_ = coder.decodeBool("CHBarPlot.barWidthsAreInViewCoordinates");
    Ref<CHPlotRange> range = coder.decodeObjectOfClass<CHPlotRange>("CHBarPlot.plotRange");
    plotRange_ = range ? range->copy() : nullptr;
}

} // namespace zd
