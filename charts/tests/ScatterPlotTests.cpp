// The scatter plot: its line and area paths, which records are drawn, the
// nearest record to a press, symbols per record, labels and the archive.
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSymbol.h"
#include "charts/CHScatterPlot.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zd {
namespace {

// Stands for a missing value in the records. The source hands it to the plot like any other
// number, so the plot itself has to recognise it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Flattens a path into one string so that a whole path can be compared with a literal: a move to
// (0, 0) and a line to (10, 5) give "M0,0 L10,5". Curves shrink to a bare "C" without their
// points, so two different curves read the same here and only straight paths are checked in full.
std::string describe(const CGPath& path) {
    std::string text;
    for (const CGPathElement& e : path.elements()) {
        if (!text.empty()) text += " ";
        switch (e.type) {
        case CGPathElementType::MoveToPoint: text += format("M%g,%g", double(e.points[0].x), double(e.points[0].y)); break;
        case CGPathElementType::AddLineToPoint: text += format("L%g,%g", double(e.points[0].x), double(e.points[0].y)); break;
        case CGPathElementType::CloseSubpath: text += "Z"; break;
        default: text += "C"; break;
        }
    }
    return text;
}

// Data source and delegate in one object: it feeds the records and keeps the indexes of pressed
// symbols. The vectors are public so that a test can change them under a live plot, and it then
// has to tell the plot through reloadData, insertDataAtIndex or deleteDataInIndexRange.
class Points : public CHScatterPlotDataSource, public CHScatterPlotDelegate {
public:
    Points(std::vector<double> xs, std::vector<double> ys) : xs(std::move(xs)), ys(std::move(ys)) {}
    // A bit mask of the questions this source answers. symbolForScatterPlot is always overridden,
    // but it is announced only once a test puts SymbolForRecord into extra.
    unsigned answers() const override { return DoubleForRecord | extra; }
    // The count comes from xs alone and ys is indexed unchecked, so both vectors must be kept at
    // the same length.
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return xs.size(); }
    double doubleForPlot(CHPlot&, std::size_t field, std::size_t index) override {
        return field == CHScatterPlot::X ? xs[index] : ys[index];
    }
    // The missing symbol belongs to index 3, not to a particular record. After an insert before
    // it, a different record gets none, which shows which records were asked again.
    Ref<CHPlotSymbol> symbolForScatterPlot(CHScatterPlot&, std::size_t index) override {
        return index == 3 ? nullptr : CHPlotSymbol::ellipsePlotSymbol();
    }
    void scatterPlotPlotSymbolWasSelectedAtRecordIndex(CHScatterPlot&, std::size_t index) override { pressed.push_back(index); }
    std::vector<double> xs, ys;
    unsigned extra = 0;
    std::vector<std::size_t> pressed;
};

// A 100 × 100 graph without paddings or axes, both ranges 0 to 10: a data
// unit is 10 points.
struct ScatterGraph {
    // Builds the graph from the outside in. The paddings, the axis set and the ranges are settled
    // before the layout, and the data is loaded after it, so a record (6, 5) lands on the point
    // (60, 50).
    ScatterGraph(std::vector<double> xs, std::vector<double> ys) : points(std::make_shared<Points>(std::move(xs), std::move(ys))) {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
        // A padding left in place would shrink the plot area and break the ten points per unit
        // that the press positions rely on.
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(0);
        graph->setAxisSet(nullptr);
        space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
        plot = make<CHScatterPlot>();
        plot->setAlignsPointsToPixels(false);
        plot->setDataSource(points);
        plot->setScatterDelegate(points);
        graph->addPlot(plot);
        graph->layoutIfNeeded();
        plot->reloadData();
    }
    // Draws the plot into a fresh recording and counts the calls of one kind. Each comparison adds
    // 0 or 1, and nothing carries over from an earlier call.
    int paints(const char* op) {
        auto context = CGContext::createRecording(CGSizeMake(100, 100));
        plot->renderAsVectorInContext(*context);
        int count = 0;
        for (const CGDrawingRecord& call : *context->recordedCalls()) count += call.op == op;
        return count;
    }
    std::shared_ptr<Points> points;
    Ref<CHXYGraph> graph;
    Ref<CHXYPlotSpace> space;
    Ref<CHScatterPlot> plot;
};

TEST(ScatterPlot, InterpolationsJoinPointsStraightOrInSteps) {
    auto plot = make<CHScatterPlot>();
    const std::vector<CGPoint> points{{0, 0}, {10, 5}};
    // From (0, 0) to (10, 5), 0 goes straight, 1 runs across to x = 10 before it rises, and 2
    // rises halfway, at x = (0 + 10) / 2 = 5.
    struct Case {
        int interpolation;
        std::string path;
    } cases[] = {
        {0, "M0,0 L10,5"},
        {1, "M0,0 L10,0 L10,5"},
        {2, "M0,0 L5,0 L5,5 L10,5"},
    };
    for (const Case& c : cases) {
        plot->setInterpolation(c.interpolation);
        // The range {0, 1} takes in both points, because its end index 0 + 1 is drawn too. In the
        // same way {0, 4} reaches the fifth point in the next test. The NAN base value asks for
        // the line alone, without an area.
        EXPECT_EQ(describe(plot->newDataLinePath(points, {0, 1}, NAN)), c.path) << c.interpolation;
    }
    // An unknown interpolation raises only once two points are joined.
    plot->setInterpolation(3);
    // The second point is NaN, so the path stops after its first move. No join is attempted and
    // the unknown interpolation goes unnoticed.
    EXPECT_EQ(describe(plot->newDataLinePath({{0, 0}, {NAN, NAN}}, {0, 1}, NAN)), "M0,0");
    EXPECT_THROW(plot->newDataLinePath(points, {0, 1}, NAN), CHException);
}

TEST(ScatterPlot, ANaNBreaksTheLineAndTheAreaIntoRuns) {
    auto plot = make<CHScatterPlot>();
    std::vector<CGPoint> points{{0, 10}, {10, 20}, {NAN, NAN}, {30, 20}, {40, 10}};
    // With a base value of 0 each run is closed on its own. The first goes out over (10, 20),
    // drops to (10, 0), returns along the base to (0, 0) and closes, so the gap at the NaN stays
    // unfilled.
    EXPECT_EQ(describe(plot->newDataLinePath(points, {0, 4}, 0)),
              "M0,10 L10,20 L10,0 L0,0 Z M30,20 L40,10 L40,0 L30,0 Z");
    EXPECT_EQ(describe(plot->newDataLinePath(points, {0, 4}, NAN)), "M0,10 L10,20 M30,20 L40,10");

    // The same gap seen through a whole graph: a fill alone paints nothing until its base value is
    // a number. Both runs then sit in one path, hence a single fillPath.
    ScatterGraph g({0, 1, 2, 3, 4}, {1, 2, NaN, 2, 1});
    g.plot->setAreaFill2(CHFill::fillWithColor(CHColor::blueColor()));
    EXPECT_EQ(g.paints("fillPath"), 0) << "no base value yet";
    g.plot->setAreaBaseValue2(NSDecimalZero());
    EXPECT_EQ(g.paints("fillPath"), 1);
}

TEST(ScatterPlot, RecordsOffScreenAreDrawnForCrossingsDashesAndAreas) {
    ScatterGraph g({-5, 5, 8, 30}, {5, 5, 20, 5});
    // With true only records inside both ranges count. Record 0 is left of the view, record 2
    // above it and record 3 right of it, which leaves (5, 5).
    EXPECT_EQ(g.plot->calculatePointsToDraw(true), (std::vector<bool>{false, true, false, false}));
    // With false the ends of a segment count when they lie in different regions around the view.
    // The last segment, from (8, 20) to (30, 5), is kept although it misses the view: at x = 10 it
    // is still at y of about 18.6. The test is coarse and may keep too much.
    EXPECT_EQ(g.plot->calculatePointsToDraw(false), (std::vector<bool>{true, true, true, true}))
        << "every segment crosses a region";
    // Dashes are laid out along the line from its start, so leaving out records beyond the view
    // would shift the pattern inside it. A dashed line therefore keeps each record even when only
    // visible ones are asked for.
    auto dashed = CHMutableLineStyle::lineStyle();
    dashed->setDashPattern({2, 2});
    g.plot->setDataLineStyle(dashed);
    EXPECT_EQ(g.plot->calculatePointsToDraw(true), (std::vector<bool>{true, true, true, true}));

    ScatterGraph beside({20, 30}, {5, 20});
    EXPECT_EQ(beside.plot->calculatePointsToDraw(false), (std::vector<bool>{false, false}))
        << "beside the view in x, a change of y crosses nothing";
}

TEST(ScatterPlot, APressFindsTheNearestSymbolWithinItsMargin) {
    // The records land on (40, 50) and (60, 50), so the press at (50, 50) is exactly 10 points
    // from each.
    ScatterGraph g({4, 6}, {5, 5});
    g.plot->setPlotSymbol(CHPlotSymbol::ellipsePlotSymbol());
    EXPECT_EQ(g.plot->indexOfVisiblePointClosestToPlotAreaPoint(CGPointMake(50, 50)), 0u) << "a tie goes to the lower index";

    auto symbol = CHPlotSymbol::ellipsePlotSymbol();
    symbol->setSize(CGSizeMake(10, 10));
    g.plot->setPlotSymbol(symbol);
    g.plot->setPlotSymbolMarginForHitDetection(5);
    // The reach is half the symbol plus the margin, 5 + 5 = 10 points. The presses lie 9.9 and
    // 10.5 points off, above and to the right, so a mistake in either direction shows.
    struct Case {
        CGPoint press;
        bool hit;
    } cases[] = {{{60, 59.9}, true}, {{69.9, 50}, true}, {{70.5, 50}, false}, {{60, 60.5}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CHStringFromPoint(c.press));
        // The delegate's list only grows, so a hit from the case before would otherwise be counted
        // again.
        g.points->pressed.clear();
        // A 10 × 10 symbol with a margin of 5: 10 points either side of (60, 50).
        EXPECT_EQ(g.graph->pointingDeviceDownEvent(nullptr, c.press), c.hit);
        EXPECT_EQ(g.points->pressed, c.hit ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
    }

    // Nothing visible: nothing is hit.
    g.space->setXRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(50), CHDecimalFromInteger(10)));
    // The x range now runs from 50 to 60, which leaves the records at 4 and 6 outside. The search
    // must cope with finding no candidate at all.
    EXPECT_FALSE(g.graph->pointingDeviceDownEvent(nullptr, CGPointMake(50, 50)));
}

TEST(ScatterPlot, RecordsKeepTheSymbolsTheSourceGives) {
    ScatterGraph g({0, 1, 2, 3, 4}, {1, 1, 1, 1, 1});
    g.plot->setPlotSymbol(CHPlotSymbol::starPlotSymbol());
    // The source would return null for index 3, but it has not announced the question and so is
    // not consulted.
    EXPECT_TRUE(g.plot->plotSymbolForRecordIndex(3)) << "without symbol questions, the plot's symbol";
    g.points->extra = CHScatterPlotDataSource::SymbolForRecord;
    g.plot->reloadData();
    ASSERT_TRUE(g.plot->plotSymbols());
    EXPECT_EQ(g.plot->plotSymbols()->size(), 5u);
    // A null in the list means "draw no symbol" and does not fall back to the star set on the
    // plot.
    EXPECT_FALSE(g.plot->plotSymbolForRecordIndex(3)) << "a record the source gives none keeps none";
    EXPECT_TRUE(g.plot->plotSymbolForRecordIndex(4));

    // The source grows first and the plot is told afterwards, because the plot reads the new
    // record back from the source at its new index.
    g.points->xs.insert(g.points->xs.begin() + 1, 0.5);
    g.points->ys.insert(g.points->ys.begin() + 1, 1);
    g.plot->insertDataAtIndex(1, 1);
    EXPECT_EQ(g.plot->plotSymbols()->size(), 6u);
    EXPECT_TRUE(g.plot->plotSymbolForRecordIndex(1)) << "the new record asked the source";
    // Index 3 now holds what was record 2, which had a symbol. Had the old answers merely moved
    // along, the null would sit at index 4.
    EXPECT_FALSE(g.plot->plotSymbolForRecordIndex(3)) << "records from the insert on are asked again";

    // Two symbols for six records: the deletion takes four records from index 2 on, which begins
    // just past the end of the symbol list.
    g.plot->setPlotSymbols(std::vector<Ref<CHPlotSymbol>>(2, CHPlotSymbol::plotSymbol()));
    g.points->xs.resize(2);
    g.points->ys.resize(2);
    g.plot->deleteDataInIndexRange({2, 4});
    EXPECT_EQ(g.plot->plotSymbols()->size(), 2u) << "only the symbols there are go";
}

TEST(ScatterPlot, LabelsSitBelowRecordsUnderADownwardYRange) {
    ScatterGraph g({2, 4}, {3, NaN});
    g.plot->setLabelTextStyle(CHTextStyle::textStyle());
    g.plot->setLabelOffset(6);
    // Starting at 10 with length -10 turns the y axis upside down, so the label offset of 6 has to
    // change sign and becomes -6.
    g.space->setYRange(CHPlotRange::plotRangeWithLocation(CHDecimalFromInteger(10), CHDecimalFromInteger(-10)));
    g.plot->relabel();
    ASSERT_TRUE(g.plot->labelAnnotations());
    ASSERT_EQ(g.plot->labelAnnotations()->size(), 2u);
    EXPECT_EQ((*g.plot->labelAnnotations())[0]->displacement(), CGPointMake(0, -6));
    // The annotation for the NaN record still takes its place in the list, so annotation indexes
    // keep matching record indexes. Only its content is missing.
    EXPECT_FALSE((*g.plot->labelAnnotations())[1]->contentLayer()) << "a NaN y has no label";
}

TEST(ScatterPlot, AScatterPlotComesBackFromItsArchive) {
    auto plot = make<CHScatterPlot>();
    plot->setInterpolation(2);
    plot->setPlotSymbol(CHPlotSymbol::diamondPlotSymbol());
    plot->setAreaFill(CHFill::fillWithColor(CHColor::redColor()));
    plot->setAreaBaseValue(CHDecimalFromInteger(3));
    plot->setPlotSymbolMarginForHitDetection(4);
    // Even one null entry makes the list exist on the original, so its absence from the copy shows
    // that it was left out of the archive.
    plot->setPlotSymbols(std::vector<Ref<CHPlotSymbol>>{nullptr});
    std::string error;
    auto copy = cast<CHScatterPlot>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(plot), &error));
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->interpolation(), 2);
    EXPECT_TRUE(copy->plotSymbol());
    EXPECT_TRUE(copy->areaFill());
    EXPECT_TRUE(CHDecimalEquals(copy->areaBaseValue(), CHDecimalFromInteger(3)));
    // The second base value was never set. It has to come back as "not a number", because a zero
    // would switch an area on.
    EXPECT_TRUE(NSDecimalIsNotANumber(copy->areaBaseValue2()));
    EXPECT_EQ(copy->plotSymbolMarginForHitDetection(), 4);
    EXPECT_FALSE(copy->plotSymbols()) << "per-record symbols are not archived";
    EXPECT_EQ(copy->labelField(), CHScatterPlot::Y);
}

} // namespace
} // namespace zd
