// The range plot: the segments of one record as drawn (recorded), missing
// ends, the band, which records are drawn, and the archive.
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotRange.h"
#include "charts/CHRangePlot.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zd {
namespace {

// Marks a missing field in the rows handed to the graph below.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A 100 × 100 graph without paddings or axes, both ranges 0 to 10: a data
// unit is 10 points.
struct RangeGraph {
    RangeGraph() {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(0);
        graph->setAxisSet(nullptr);
        auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        plot = make<CHRangePlot>();
        // Pixel alignment would round the drawn points. With it off, the recorded coordinates are
        // exactly the data values times 10.
        plot->setAlignsPointsToPixels(false);
        graph->addPlot(plot);
        // The layout comes last so that it takes in the zero paddings and the plot, which needs
        // its size before it can be drawn.
        graph->layoutIfNeeded();
    }
    // Records of (x, y, high, low); left and right are left out.
    void records(const std::vector<std::array<double, 4>>& rows) {
        Array x, y, high, low;
        for (const auto& row : rows) {
            x.push_back(row[0]);
            y.push_back(row[1]);
            // A missing high or low is passed as an empty value, while a NaN in x or y goes in as
            // the number it is. The tests thus cover both ways in which a value can be absent.
            high.push_back(std::isnan(row[2]) ? Value() : Value(row[2]));
            low.push_back(std::isnan(row[3]) ? Value() : Value(row[3]));
        }
        // All four lists come from the same rows and so have equal lengths. The plot needs that
        // for x and y: drawing throws when their counts differ.
        plot->setXValues(x);
        plot->setYValues(y);
        plot->setHighValues(high);
        plot->setLowValues(low);
    }
    // Each drawn segment as "x1,y1-x2,y2", and the paint calls.
    std::vector<std::string> segments(std::vector<std::string>* paints = nullptr) {
        // Each call draws the plot again into a new recording, so the result reflects the settings
        // at that moment and holds nothing from earlier calls.
        auto context = CGContext::createRecording(CGSizeMake(100, 100));
        plot->renderAsVectorInContext(*context);
        std::vector<std::string> found;
        // The start of the segment being read. It is cleared after the first line, so only one
        // line is reported for each move; further edges of a longer path, such as the band's, are
        // left out here and read with the method below.
        std::string from;
        auto text = [](const CGDrawingRecord& call) {
            return format("%g,%g", double(call.args[0]), double(call.args[1]));
        };
        for (const CGDrawingRecord& call : *context->recordedCalls()) {
            if (call.op == "moveToPoint") from = text(call);
            else if (call.op == "addLineToPoint" && !from.empty()) found.push_back(from + "-" + text(call)), from.clear();
            else if (paints && (call.op == "fillPath" || call.op == "strokePath")) paints->push_back(call.op);
        }
        return found;
    }
    // The points of the paths drawn, in order.
    std::vector<std::string> pathPoints() {
        // Unlike the segments, this keeps every point of a path, so it can show the whole outline
        // of the band.
        auto context = CGContext::createRecording(CGSizeMake(100, 100));
        plot->renderAsVectorInContext(*context);
        std::vector<std::string> points;
        for (const CGDrawingRecord& call : *context->recordedCalls())
            if (call.op == "moveToPoint" || call.op == "addLineToPoint")
                points.push_back(format("%g,%g", double(call.args[0]), double(call.args[1])));
        return points;
    }
    Ref<CHXYGraph> graph;
    Ref<CHRangePlot> plot;
};

TEST(RangePlot, ARecordsRangesRunFromTheGapToTheirCrossBars) {
    // High and low are distances from y, not positions: y = 5 with high 1 reaches 6, drawn at 60.
    // Half of the gap height of 6 moves the start to 53, and a bar width of 8 runs from 46 to 54.
    // Without gaps or bars the cross bars are still drawn, with zero length. A missing low drops
    // both the lower segment and its bar. The gap width has no effect here since the records have
    // no left or right.
    struct Case {
        const char* name;
        CGFloat gapWidth, gapHeight, barWidth;
        double low;
        std::vector<std::string> segments;
    } cases[] = {
        {"gaps 4 × 6, bars 8", 4, 6, 8, 1, {"50,53-50,60", "50,47-50,40", "46,60-54,60", "46,40-54,40"}},
        {"no gaps, no bars", 0, 0, 0, 1, {"50,50-50,60", "50,50-50,40", "50,60-50,60", "50,40-50,40"}},
        {"no low", 4, 6, 8, NaN, {"50,53-50,60", "46,60-54,60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeGraph g;
        g.records({{{5, 5, 1, c.low}}});
        g.plot->setGapWidth(c.gapWidth);
        g.plot->setGapHeight(c.gapHeight);
        g.plot->setBarWidth(c.barWidth);
        EXPECT_EQ(g.segments(), c.segments);
    }
}

TEST(RangePlot, TheBandFollowsTheEndsAndFallsBackToTheCentre) {
    RangeGraph g;
    // The band runs from y - low to y + high: 40 to 60 for the outer records. The middle one
    // reaches up to 70, and having no low, its lower edge sits at its centre, 50.
    g.records({{{2, 5, 1, 1}}, {{5, 5, 2, NaN}}, {{8, 5, 1, 1}}});
    // Without a line style nothing is stroked, so the recorded points below belong to the band
    // only.
    g.plot->setBarLineStyle(nullptr);
    g.plot->setAreaFill(CHFill::fillWithColor(CHColor::blueColor()));
    std::vector<std::string> paints;
    // Called only for the list of paint calls; the segments it returns aren't needed.
    g.segments(&paints);
    EXPECT_EQ(paints, std::vector<std::string>{"fillPath"}) << "the band alone";
    // The upper edge, then back along the lower one through the centre of
    // the record without a low.
    EXPECT_EQ(g.pathPoints(), (std::vector<std::string>{"20,60", "50,70", "80,60", "80,40", "50,50", "20,40"}));
}

TEST(RangePlot, RecordsOutsideTheRangesAreDrawnOnlyBesideAChangeOfXRegion) {
    RangeGraph g;
    // A record outside the x range is kept when its neighbour lies in another x region, because
    // the band has to run on to the edge. In the first case this holds for -5 and for 20, both
    // next to 5. A record above the range shares the x region of its neighbours and is dropped. In
    // the last case the record at 12 is dropped too, as its only neighbour has no y.
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> records;
        std::vector<bool> drawn;
    } cases[] = {
        {"left of the range beside one inside", {{{-5, 5, 1, 1}}, {{5, 5, 1, 1}}, {{20, 5, 1, 1}}}, {true, true, true}},
        {"above the range between two inside", {{{2, 5, 1, 1}}, {{4, 20, 1, 1}}, {{6, 5, 1, 1}}}, {true, false, true}},
        {"a missing y", {{{2, 5, 1, 1}}, {{4, NaN, 1, 1}}, {{12, 5, 1, 1}}}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.records(c.records);
        EXPECT_EQ(g.plot->calculatePointsToDraw(false), c.drawn);
    }
    // The setters accept lists of different lengths, since they are called one after the other.
    // The mismatch is noticed only when the plot is drawn.
    g.plot->setXValues(Array{1, 2});
    g.plot->setYValues(Array{1});
    auto context = CGContext::createRecording(CGSizeMake(100, 100));
    EXPECT_THROW(g.plot->renderAsVectorInContext(*context), CHException);
}

TEST(RangePlot, ARangePlotComesBackFromItsArchive) {
    // This plot is archived by itself, without a graph, so it must be able to restore its settings
    // on its own.
    auto plot = make<CHRangePlot>();
    plot->setGapWidth(4);
    plot->setGapHeight(6);
    plot->setBarWidth(8);
    plot->setAreaFill(CHFill::fillWithColor(CHColor::redColor()));
    std::string error;
    auto copy = cast<CHRangePlot>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(plot), &error));
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->gapWidth(), 4);
    EXPECT_EQ(copy->gapHeight(), 6);
    EXPECT_EQ(copy->barWidth(), 8);
    EXPECT_TRUE(copy->areaFill());
    // No line style was set above, so this is the plot's default one, which has to survive the
    // archive as well.
    EXPECT_TRUE(copy->barLineStyle());
    // Only the centre value counts as a y field; the high and low distances are not listed, as
    // they are not positions on the axis.
    EXPECT_EQ(copy->fieldIdentifiersForCoordinate(CHPlotCoordinate::Y), std::vector<std::size_t>{CHRangePlot::Y});
}

} // namespace
} // namespace zd
