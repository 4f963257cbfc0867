// The trading range plot: candles and OHLC bars as drawn (recorded), the
// styles they take, misuse, labels and the archive.
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHTextStyle.h"
#include "charts/CHTradingRangePlot.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

#include <limits>

namespace zd {
namespace {

// Given as an open to say that the value is missing.
constexpr CGFloat NaN = std::numeric_limits<CGFloat>::quiet_NaN();

struct Drawn {
    std::vector<std::string> segments; // "x1,y1-x2,y2"
    std::vector<std::string> bodies;   // bounding boxes of the paths added whole
    std::vector<CGColor> fills;
    std::vector<CGFloat> strokeWidths;
};

// Reduces the recorded calls to what the tests compare, in the order drawn. Operations other than
// the five named below leave no trace, so a test cannot notice them.
Drawn record(const std::function<void(CGContext&)>& draw) {
    auto context = CGContext::createRecording(CGSizeMake(100, 100));
    draw(*context);
    Drawn drawn;
    std::string from;
    auto point = [](const CGDrawingRecord& call) { return format("%g,%g", double(call.args[0]), double(call.args[1])); };
    for (const CGDrawingRecord& call : *context->recordedCalls()) {
        // A move opens a segment; the next line call closes it and clears the start. A second line
        // call without a new move is therefore not listed.
        if (call.op == "moveToPoint") from = point(call);
        else if (call.op == "addLineToPoint" && !from.empty()) drawn.segments.push_back(from + "-" + point(call)), from.clear();
        else if (call.op == "addPath")
            drawn.bodies.push_back(CHStringFromRect(CGRectMake(call.args[0], call.args[1], call.args[2], call.args[3])));
        else if (call.op == "fillPath") drawn.fills.push_back(call.color);
        else if (call.op == "strokePath") drawn.strokeWidths.push_back(call.lineWidth);
    }
    return drawn;
}

TEST(TradingRangePlot, CandlesAndBarsDrawWhatTheirValuesAllow) {
    auto plot = make<CHTradingRangePlot>();
    auto black = CHMutableLineStyle::lineStyle();
    black->setLineColor(CHColor::blackColor());
    plot->setLineStyle(black);
    // The expected values follow from x = 50, a body 5 wide and ticks 3 long. The rising candle
    // spans 47.5 to 52.5, with wicks from 10 down to 5 and from 20 up to 25. With open and close
    // both 15 the body is still 1 high, from 14.5 to 15.5. A high equal to the close leaves no
    // upper wick. Without an open, the candle is one line from high to low, while the bar keeps
    // its close tick to the right, 50 to 53.
    struct Case {
        const char* name;
        int style;
        CGFloat open, close, high, low;
        std::vector<std::string> segments, bodies;
        std::vector<CGColor> fills;
    } cases[] = {
        {"a rising candle", 1, 10, 20, 25, 5, {"50,10-50,5", "50,20-50,25"}, {"{{47.5, 10}, {5, 10}}", "{{47.5, 10}, {5, 10}}"},
         {CGColor::rgb(1, 1, 1)}},
        {"open equal to close", 1, 15, 15, 25, 5, {"50,15-50,5", "50,15-50,25"}, {"{{47.5, 14.5}, {5, 1}}", "{{47.5, 14.5}, {5, 1}}"},
         {CGColor::rgb(0, 0, 0)}},
        {"no upper wick", 1, 10, 20, 20, 5, {"50,10-50,5"}, {"{{47.5, 10}, {5, 10}}", "{{47.5, 10}, {5, 10}}"}, {CGColor::rgb(1, 1, 1)}},
        {"a candle without its open", 1, NaN, 20, 25, 5, {"50,25-50,5"}, {}, {}},
        {"a bar without its open", 0, NaN, 20, 25, 5, {"50,25-50,5", "50,20-53,20"}, {}, {}},
        {"a whole bar", 0, 10, 20, 25, 5, {"50,25-50,5", "50,10-47,10", "50,20-53,20"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn = record([&](CGContext& context) {
            if (c.style == 1) plot->drawCandleStickInContext(context, 50, c.open, c.close, c.high, c.low, false);
            else plot->drawOHLCInContext(context, 50, c.open, c.close, c.high, c.low, false);
        });
        EXPECT_EQ(drawn.segments, c.segments);
        EXPECT_EQ(drawn.bodies, c.bodies);
        EXPECT_EQ(drawn.fills, c.fills);
    }
}

// The first candle falls from 20 to 10 and so takes the decrease style, 3 wide. The second has no
// open and can be neither rising nor falling, yet it is expected to be stroked 3 wide too, so the
// order of the two calls matters.
TEST(TradingRangePlot, AHighLowLineKeepsTheStyleTheLastCandleLeft) {
    auto plot = make<CHTradingRangePlot>();
    auto heavy = CHMutableLineStyle::lineStyle();
    heavy->setLineWidth(3);
    plot->setDecreaseLineStyle(heavy);
    Drawn drawn = record([&](CGContext& context) {
        plot->drawCandleStickInContext(context, 20, 20, 10, 25, 5, false);
        plot->drawCandleStickInContext(context, 60, NaN, 10, 25, 5, false);
    });
    ASSERT_EQ(drawn.strokeWidths.size(), 2u);
    EXPECT_EQ(drawn.strokeWidths[1], 3);
}

// A 100 × 100 graph without paddings or axes, both ranges 0 to 10.
Ref<CHTradingRangePlot> plotInGraph(Ref<CHXYGraph>& graph) {
    graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    graph->setAxisSet(nullptr);
    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
    // Location 10 with length -10 covers the same 0 to 10 but runs downward; the label test
    // depends on this direction.
    space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(10), CHDecimalFromInteger(-10)));
    auto plot = make<CHTradingRangePlot>();
    graph->addPlot(plot);
    // Two records, at x = 2 and x = 4. Tests that replace fields have to keep the counts equal by
    // the time the plot is rendered, unless the mismatch is what they test.
    plot->setXValues(Array{2, 4});
    plot->setOpenValues(Array{3, 6});
    plot->setHighValues(Array{8, 7});
    plot->setLowValues(Array{1, 5});
    plot->setCloseValues(Array{4, 5});
    return plot;
}

TEST(TradingRangePlot, MisuseAndUnevenFieldsAreRefused) {
    Ref<CHXYGraph> graph;
    auto plot = plotInGraph(graph);
    auto context = CGContext::createRecording(CGSizeMake(100, 100));
    // The setter takes the unknown style; the refusal comes only when the plot is rendered.
    plot->setPlotStyle(2);
    try {
        plot->renderAsVectorInContext(*context);
        ADD_FAILURE() << "drawn";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Invalid plot style in renderAsVectorInContext");
    }
    // A valid style again, so that the second exception comes from the field lengths: one close
    // against two of each other field.
    plot->setPlotStyle(1);
    plot->setCloseValues(Array{4});
    try {
        plot->renderAsVectorInContext(*context);
        ADD_FAILURE() << "drawn";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Mismatching number of data values in trading range plot");
    }
}

TEST(TradingRangePlot, RecordsWithoutXOrWithoutOpenAndHighAreSkipped) {
    Ref<CHXYGraph> graph;
    auto plot = plotInGraph(graph);
    plot->setPlotStyle(int(CHTradingRangeStyle::OHLC));
    // The middle record has a null x, the last a null open and high although its low and close are
    // there. A whole bar takes a single stroke, so counting strokes counts bars.
    plot->setXValues(Array{2, Value(), 6});
    plot->setOpenValues(Array{3, 4, Value()});
    plot->setHighValues(Array{8, 7, Value()});
    plot->setLowValues(Array{1, 2, 3});
    plot->setCloseValues(Array{4, 5, 5});
    Drawn drawn = record([&](CGContext& context) { plot->renderAsVectorInContext(context); });
    EXPECT_EQ(drawn.strokeWidths.size(), 1u) << "only the first record has an x and an open or high";
}

TEST(TradingRangePlot, UnderADownwardYRangeTheLabelSitsBelowTheLowest) {
    Ref<CHXYGraph> graph;
    auto plot = plotInGraph(graph);
    plot->setLabelTextStyle(CHTextStyle::textStyle());
    plot->setLabelOffset(4);
    plot->relabel();
    ASSERT_TRUE(plot->labelAnnotations());
    // The first annotation belongs to the first record, whose low is 1 and high 8. As the y range
    // runs downward, the label is anchored at 1 and the offset of 4 becomes a displacement of -4.
    auto label = cast<CHPlotSpaceAnnotation>((*plot->labelAnnotations())[0]);
    ASSERT_TRUE(label);
    ASSERT_EQ(label->anchorPlotPoint().size(), 2u);
    EXPECT_TRUE(CHDecimalEquals(label->anchorPlotPoint()[1], CHDecimalFromInteger(1)));
    EXPECT_EQ(label->displacement(), CGPointMake(0, -4));
}

TEST(TradingRangePlot, ATradingRangePlotComesBackFromItsArchive) {
    auto plot = make<CHTradingRangePlot>();
    plot->setPlotStyle(1);
    // Width 7 and stick length 2 differ from the 5 and 3 an untouched plot draws with, so a copy
    // that fell back to those would fail.
    plot->setBarWidth(7);
    plot->setStickLength(2);
    plot->setBarCornerRadius(1);
    plot->setIncreaseLineStyle(CHLineStyle::lineStyle());
    std::string error;
    auto copy = cast<CHTradingRangePlot>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(plot), &error));
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->plotStyle(), 1);
    EXPECT_EQ(copy->barWidth(), 7);
    EXPECT_EQ(copy->stickLength(), 2);
    EXPECT_EQ(copy->barCornerRadius(), 1);
    EXPECT_TRUE(copy->increaseLineStyle());
    // The decrease style was not set and has to come back null, whereas the increase fill and the
    // label field, not set either, are expected to hold values.
    EXPECT_FALSE(copy->decreaseLineStyle());
    EXPECT_TRUE(copy->increaseFill());
    EXPECT_EQ(copy->labelField(), CHTradingRangePlot::Close);
}

} // namespace
} // namespace zd
