/*
 * Caches five numbers per record, maps them to view coordinates and strokes or fills one bar or
 * candle for each. Reloading fills the caches field by field; rendering checks that they agree in
 * length, converts each sample and passes it to the drawing method for the current style. NaN
 * marks a missing coordinate all the way through, and the drawing methods test for it before using
 * a value. The legend swatch goes through the same two drawing methods with made-up prices. Most
 * setters ask for both a redraw and a legend update.
 */
#include "charts/CHTradingRangePlot.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHColor.h"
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

// Initialised during static initialisation for its side effect, which registers the class under
// the same name that classForCoder() returns.
const bool registered = detail::registerChartClass<CHTradingRangePlot>("CHTradingRangePlot");

constexpr CGFloat NaN = std::numeric_limits<CGFloat>::quiet_NaN();

} // namespace

// The two directional line styles start out null, so rising and falling candles share lineStyle_
// and differ only in fill, white or black.
CHTradingRangePlot::CHTradingRangePlot(CGRect frame)
    : CHPlot(frame), lineStyle_(CHLineStyle::lineStyle()), increaseFill_(CHFill::fillWithColor(CHColor::whiteColor())),
      decreaseFill_(CHFill::fillWithColor(CHColor::blackColor())) {
    (void)registered;
    setLabelField(Close);
}

// The plot itself is sent as the notification's object, which tells observers whose legend entry
// has changed.
void CHTradingRangePlot::postLegendRedraw() {
    NotificationCenter::defaultCenter().post(CHLegendNeedsRedrawForPlotNotification, self<CHPlot>());
}

// --- Properties ----------------------------------------------------------------------

void CHTradingRangePlot::setLineStyle(const Ref<CHLineStyle>& style) {
    if (style == lineStyle_) return;
    // Keeps a copy, so later changes to the caller's style don't reach the plot. With null,
    // candles lose outline and wicks unless a directional style applies, while OHLC bars are still
    // stroked with the line style the context holds.
    lineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setIncreaseLineStyle(const Ref<CHLineStyle>& style) {
    if (style == increaseLineStyle_) return;
    // Null is a valid setting: rising candles then fall back to lineStyle_. The decrease style
    // works the same way for falling ones.
    increaseLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setDecreaseLineStyle(const Ref<CHLineStyle>& style) {
    if (style == decreaseLineStyle_) return;
    decreaseLineStyle_ = style ? style->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setIncreaseFill(const Ref<CHFill>& fill) {
    if (fill == increaseFill_) return;
    // With a null fill a rising candle is drawn as an outline only.
    increaseFill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setDecreaseFill(const Ref<CHFill>& fill) {
    if (fill == decreaseFill_) return;
    decreaseFill_ = fill ? fill->copy() : nullptr;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setPlotStyle(int style) {
    if (style == plotStyle_) return;
    plotStyle_ = style;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setBarWidth(CGFloat width) {
    if (width == barWidth_) return;
    // This is the full width of a candle's body in view units, half of it on each side of x. OHLC
    // bars don't use it.
    barWidth_ = width;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setStickLength(CGFloat length) {
    if (length == stickLength_) return;
    // The length applies to each side separately, so the default of 3 makes a bar with both ticks
    // 6 units wide.
    stickLength_ = length;
    setNeedsDisplay();
    postLegendRedraw();
}

void CHTradingRangePlot::setBarCornerRadius(CGFloat radius) {
    if (radius == barCornerRadius_) return;
    barCornerRadius_ = radius;
    setNeedsDisplay();
}

bool CHTradingRangePlot::needsDisplayForKey(std::string_view key) {
    return key == "barWidth" || key == "stickLength" || key == "barCornerRadius" || CHPlot::needsDisplayForKey(key);
}

std::vector<std::size_t> CHTradingRangePlot::fieldIdentifiersForCoordinate(CHPlotCoordinate coordinate) const {
    switch (coordinate) {
    case CHPlotCoordinate::X: return {X};
    case CHPlotCoordinate::Y: return {Open, Low, High, Close};
    }
    // Reached only by a coordinate outside the two cases above.
    CHRaise(CHExceptionName, "Invalid coordinate passed to fieldIdentifiersForCoordinate:");
}

void CHTradingRangePlot::reloadDataInIndexRange(CHIndexRange range) {
    CHPlot::reloadDataInIndexRange(range);
    for (std::size_t field : {X, Open, High, Low, Close}) {
        // With a data source only the samples from range.location on are replaced. Without one the
        // range plays no part, and each field is handed an empty set of numbers.
        if (dataSource()) cacheNumbers(numbersFromDataSourceForField(field, range), field, range.location);
        else cacheNumbers(CHPlotNumbers{}, field);
    }
}

// --- Drawing -------------------------------------------------------------------------

void CHTradingRangePlot::drawOHLCInContext(CGContext& context, CGFloat x, CGFloat open, CGFloat close, CGFloat high,
                                           CGFloat low, bool alignPoints) const {
    // Each end point is snapped on its own, after any stick length has been added in view units.
    // Callers check for NaN first, so a missing value never gets this far.
    auto at = [&](CGFloat px, CGFloat py) {
        CGPoint p = CGPointMake(px, py);
        return alignPoints ? CHAlignPointToUserSpace(context, p) : p;
    };
    auto segment = [&](CGPoint from, CGPoint to) {
        context.moveToPoint(from.x, from.y);
        context.addLineToPoint(to.x, to.y);
    };
    // The segments present are gathered into one path and stroked once. The vertical line needs
    // both high and low; each tick depends on its own value alone.
    context.beginPath();
    if (!std::isnan(high) && !std::isnan(low)) segment(at(x, high), at(x, low));
    if (!std::isnan(open)) segment(at(x, open), at(x - stickLength_, open));
    if (!std::isnan(close)) segment(at(x, close), at(x + stickLength_, close));
    context.strokePath();
}

void CHTradingRangePlot::drawCandleStickInContext(CGContext& context, CGFloat x, CGFloat open, CGFloat close,
                                                  CGFloat high, CGFloat low, bool alignPoints) const {
    auto at = [&](CGFloat px, CGFloat py) {
        CGPoint p = CGPointMake(px, py);
        return alignPoints ? CHAlignPointToUserSpace(context, p) : p;
    };
    const CGFloat w = barWidth_ * 0.5;
    // The body needs both ends, and so does the choice of line style and fill. With either
    // missing, both stay null.
    const bool bodyKnown = !std::isnan(open) && !std::isnan(close);
    Ref<CHLineStyle> line;
    Ref<CHFill> fill;
    if (bodyKnown) {
        // Direction is judged by the view coordinates passed in, not by the cached data values.
        if (open < close) {
            line = increaseLineStyle_ ? increaseLineStyle_ : lineStyle_;
            fill = increaseFill_;
        } else if (open > close) {
            line = decreaseLineStyle_ ? decreaseLineStyle_ : lineStyle_;
            fill = decreaseFill_;
        } else {
            line = lineStyle_;
            // A flat candle has no direction, so it takes the plain line style and is filled with
            // that line's color.
            if (lineStyle_ && lineStyle_->lineColor()) fill = CHFill::fillWithColor(lineStyle_->lineColor());
        }
    }
    if (line) line->setLineStyleInContext(context);

    // Without a body, a known high and low still give one plain vertical line, and nothing else is
    // drawn.
    if (!std::isnan(high) && !std::isnan(low) && !bodyKnown) {
        CGPoint top = at(x, high), bottom = at(x, low);
        context.beginPath();
        context.moveToPoint(top.x, top.y);
        context.addLineToPoint(bottom.x, bottom.y);
        context.strokePath();
        return;
    }
    // With neither outline nor fill there is nothing to paint, wicks included, since they are
    // stroked together with the outline.
    if (!bodyKnown || (!line && !fill)) return;

    // The radius is held to half the width and to the body's height, so the arcs fit. With a
    // corner radius of 4, a bar width of 5 and a body 1 high, it is the least of 4, 2.5 and 1, so
    // 1; a flat body gets 0.
    CGFloat radius = std::min({barCornerRadius_, w, std::fabs(close - open)});
    CGPoint p1 = at(x + w, open), p2 = at(x + w, close), p3 = at(x, close), p4 = at(x - w, close), p5 = at(x - w, open);
    // A flat body would have no area to fill, so it is spread by half the line width each way. At
    // y 40 with a line width of 1 it runs from 39.5 to 40.5.
    if (open == close) {
        CGFloat t = (lineStyle_ ? lineStyle_->lineWidth() : 0) * 0.5;
        p1.y -= t;
        p5.y -= t;
        p2.y += t;
        p3.y += t;
        p4.y += t;
    }
    CGPath body;
    // The path goes from the open end up one side, across the close end and back. Only the two
    // corners at the close are rounded; those at the open stay square.
    body.moveToPoint(p1.x, p1.y);
    body.addArcToPoint(p2.x, p2.y, p3.x, p3.y, radius);
    body.addArcToPoint(p4.x, p4.y, p5.x, p5.y, radius);
    body.addLineToPoint(p5.x, p5.y);
    body.closeSubpath();
    // The fill goes first so that the outline, centred on the edge, lies on top of it.
    if (fill) {
        context.beginPath();
        context.addPath(body);
        fill->fillPathInContext(context);
    }
    if (line) {
        // Painting uses up the context's current path, so the body has to be added again for the
        // stroke.
        context.beginPath();
        context.addPath(body);
        CGFloat bottomOfBody = std::min(open, close), topOfBody = std::max(open, close);
        // A wick starts at the body's edge and is drawn only if the low lies beyond it, so no line
        // crosses the body. With the body's bottom at 20, a low of 15 gives a wick of 5, and a low
        // of 20 gives none. The upper wick follows the same rule.
        if (!std::isnan(low) && bottomOfBody > low) {
            CGPoint from = at(x, bottomOfBody), to = at(x, low);
            context.moveToPoint(from.x, from.y);
            context.addLineToPoint(to.x, to.y);
        }
        if (!std::isnan(high) && topOfBody < high) {
            CGPoint from = at(x, topOfBody), to = at(x, high);
            context.moveToPoint(from.x, from.y);
            context.addLineToPoint(to.x, to.y);
        }
        context.strokePath();
    }
}

void CHTradingRangePlot::renderAsVectorInContext(CGContext& context) {
    Ref<CHMutableNumericData> xs = cachedNumbersForField(X);
    // A hidden plot, or one with a field not yet cached, draws nothing and raises nothing; only
    // caches of unequal length are an error. These checks come before any drawing, so a mismatch
    // leaves the context untouched.
    if (hiddenForDrawing() || !xs || xs->numberOfSamples() == 0) return;
    for (std::size_t field : {Open, High, Low, Close})
        if (!cachedNumbersForField(field)) return;
    const std::size_t n = xs->numberOfSamples();
    for (std::size_t field : {Open, High, Low, Close})
        if (cachedNumbersForField(field)->numberOfSamples() != n)
            CHRaise(CHExceptionName, "Mismatching number of data values in trading range plot");
    CHPlot::renderAsVectorInContext(context);
    // Set once for all OHLC bars, which don't set a style themselves. Candles override it one by
    // one.
    if (lineStyle_) lineStyle_->setLineStyleInContext(context);

    const ViewMapping mapping = viewMapping();
    for (std::size_t i = 0; i < n; ++i) {
        double x = cachedDoubleForField(X, i);
        if (std::isnan(x)) continue;
        // Maps one price of this record to a view point, or to a NaN point if the price is
        // missing. The mapping decides whether doubles or decimals are used; the decimal route
        // reads the cache again rather than converting the double.
        auto view = [&](std::size_t field) {
            double value = cachedDoubleForField(field, i);
            if (std::isnan(value)) return CGPointMake(NaN, NaN);
            if (mapping.doubles) return mapping(x, value);
            return mapping(cachedDecimalForField(X, i), cachedDecimalForField(field, i));
        };
        CGPoint open = view(Open), high = view(High), low = view(Low), close = view(Close);
        // Open supplies the view x, and high stands in when open is missing. Low and close are not
        // consulted.
        CGFloat viewX = std::isnan(open.x) ? high.x : open.x;
        if (std::isnan(viewX)) continue;
        switch (plotStyle_) {
        case int(CHTradingRangeStyle::OHLC):
            drawOHLCInContext(context, viewX, open.y, close.y, high.y, low.y, alignsPointsToPixels());
            break;
        case int(CHTradingRangeStyle::CandleStick):
            drawCandleStickInContext(context, viewX, open.y, close.y, high.y, low.y, alignsPointsToPixels());
            break;
        default: CHRaise(CHExceptionName, "Invalid plot style in renderAsVectorInContext");
        }
    }
}

// --- Labels and legend ---------------------------------------------------------------

void CHTradingRangePlot::positionLabelAnnotation(CHAnnotation& label, std::size_t index) {
    // Sorting puts the extremes at the ends. Open 10, close 12, high 15 and low 9 become 9, 10,
    // 12, 15, so the anchor is 15, or 9 when the Y range has a negative length.
    std::vector<NSDecimal> values;
    for (std::size_t field : {Open, Close, High, Low}) values.push_back(CHDecimalFromNumber(cachedNumberForField(field, index)));
    std::sort(values.begin(), values.end(), [](const NSDecimal& a, const NSDecimal& b) { return CHDecimalLessThan(a, b); });
    // Without a plot space or a Y range the direction counts as upward.
    bool downward = false;
    if (Ref<CHPlotSpace> space = plotSpace())
        if (Ref<CHPlotRange> range = space->plotRangeForCoordinate(CHPlotCoordinate::Y)) downward = range->lengthDouble() < 0;
    NSDecimal value = downward ? values.front() : values.back();
    Value x = cachedNumberForField(X, index);
    // Only an annotation tied to plot space has an anchor to set; other kinds just get the
    // displacement and visibility.
    if (auto* pinned = dynamic_cast<CHPlotSpaceAnnotation*>(&label)) pinned->setAnchorPlotPoint({CHDecimalFromNumber(x), value});
    label.setDisplacement(CGPointMake(0, downward ? -labelOffset() : labelOffset()));
    // The flag is set either way, so a label hidden for a missing value shows again once the value
    // is there.
    if (const Ref<CHLayer>& content = label.contentLayer())
        content->setHidden(x.isNull() || std::isnan(x.doubleValue()) || std::isnan(CHDecimalDoubleValue(value)) ||
                           NSDecimalIsNotANumber(value));
}

void CHTradingRangePlot::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t index, CGRect rect,
                                             CGContext& context) {
    CHPlot::drawSwatchForLegend(legend, index, rect, context);
    if (lineStyle_) lineStyle_->setLineStyleInContext(context);
    // The sample prices always rise: in a rect 30 high from y 0, low is 0, open 10, close about 20
    // and high 30. A candlestick swatch therefore shows the increase fill and line style.
    CGFloat x = CGRectGetMidX(rect), open = CGRectGetMinY(rect) + rect.size.height / 3;
    CGFloat close = CGRectGetMinY(rect) + rect.size.height * 0.6666667f;
    CGFloat high = CGRectGetMaxY(rect), low = CGRectGetMinY(rect);
    // Another style adds nothing to the swatch, whereas rendering a record with it raises.
    if (plotStyle_ == int(CHTradingRangeStyle::OHLC)) drawOHLCInContext(context, x, open, close, high, low, true);
    else if (plotStyle_ == int(CHTradingRangeStyle::CandleStick)) drawCandleStickInContext(context, x, open, close, high, low, true);
}

// --- Archiving -----------------------------------------------------------------------

void CHTradingRangePlot::encodeWithCoder(NSCoder& coder) const {
    CHPlot::encodeWithCoder(coder);
    coder.encodeObject(lineStyle_, "CHTradingRangePlot.lineStyle");
    coder.encodeObject(increaseLineStyle_, "CHTradingRangePlot.increaseLineStyle");
    coder.encodeObject(decreaseLineStyle_, "CHTradingRangePlot.decreaseLineStyle");
    coder.encodeObject(increaseFill_, "CHTradingRangePlot.increaseFill");
    coder.encodeObject(decreaseFill_, "CHTradingRangePlot.decreaseFill");
    coder.encodeInteger(plotStyle_, "CHTradingRangePlot.plotStyle");
    encodeCGFloat(coder, barWidth_, "CHTradingRangePlot.barWidth");
    encodeCGFloat(coder, stickLength_, "CHTradingRangePlot.stickLength");
    encodeCGFloat(coder, barCornerRadius_, "CHTradingRangePlot.barCornerRadius");
}

void CHTradingRangePlot::decodeProperties(NSCoder& coder) {
    CHPlot::decodeProperties(coder);
    // Decoded styles and fills are copied, as in the setters, so the plot doesn't share them with
    // other objects from the archive.
    auto line = [&](const char* key) {
        Ref<CHLineStyle> style = coder.decodeObjectOfClass<CHLineStyle>(key);
        return style ? style->copy() : nullptr;
    };
    auto fill = [&](const char* key) {
        Ref<CHFill> decoded = coder.decodeObjectOfClass<CHFill>(key);
        return decoded ? decoded->copy() : nullptr;
    };
    // Fields are assigned directly rather than through the setters, so decoding asks for no redraw
    // and posts no legend notification. The keys must match those in encodeWithCoder().
    lineStyle_ = line("CHTradingRangePlot.lineStyle");
    increaseLineStyle_ = line("CHTradingRangePlot.increaseLineStyle");
    decreaseLineStyle_ = line("CHTradingRangePlot.decreaseLineStyle");
    increaseFill_ = fill("CHTradingRangePlot.increaseFill");
    decreaseFill_ = fill("CHTradingRangePlot.decreaseFill");
    plotStyle_ = static_cast<int>(coder.decodeInteger("CHTradingRangePlot.plotStyle"));
    barWidth_ = decodeCGFloatForKey(coder, "CHTradingRangePlot.barWidth");
    stickLength_ = decodeCGFloatForKey(coder, "CHTradingRangePlot.stickLength");
    barCornerRadius_ = decodeCGFloatForKey(coder, "CHTradingRangePlot.barCornerRadius");
}

} // namespace zd
