// The bar plot: where bars stand, their outlines and corners, fills per
// bar, presses, labels and the archive.
#include "charts/CHBarPlot.h"
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Data source and delegate in one object: it answers from the two vectors a test hands in and
// keeps the index of each bar reported as pressed.
class Bars : public CHBarPlotDataSource, public CHBarPlotDelegate {
public:
    explicit Bars(std::vector<double> tips, std::vector<double> locations = {})
        : tips(std::move(tips)), locations(std::move(locations)) {}
    // The mask tells the plot which optional calls this source answers. Setting extra to BarFills
    // announces barFillForBarPlot as well.
    unsigned answers() const override { return DoubleForRecord | extra; }
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return tips.size(); }
    double doubleForPlot(CHPlot&, std::size_t field, std::size_t index) override {
        // A record without an entry stands at its own index: with locations {4} and two tips the
        // bars stand at 4 and 1.
        if (field == CHBarPlot::Location) return index < locations.size() ? locations[index] : double(index);
        return tips[index];
    }
    std::optional<Ref<CHFill>> barFillForBarPlot(CHBarPlot&, std::size_t index) override {
        // An engaged optional holding a null Ref says "no fill", while nullopt says "nothing
        // special here, use the plot's own". The two must not be merged.
        if (index == 1) return Ref<CHFill>(); // not a fill: this bar stays empty
        return std::nullopt;
    }
    void barPlotBarWasSelectedAtRecordIndex(CHBarPlot&, std::size_t index) override { pressed.push_back(index); }

    std::vector<double> tips, locations;
    unsigned extra = 0;
    std::vector<std::size_t> pressed;
};

Ref<CHPlotRange> range(double location, double length) {
    return CHPlotRange::plotRangeWithLocation(CHDecimalFromDouble(location), CHDecimalFromDouble(length));
}

// A 200 × 200 graph without paddings or axes: both ranges 0 to 10, so a
// data unit is 20 points.
struct BarGraph {
    // Runs the whole setup once, so a test starts with a laid out graph and changes only what it
    // is about.
    explicit BarGraph(std::vector<double> tips, std::vector<double> locations = {})
        : bars(std::make_shared<Bars>(std::move(tips), std::move(locations))) {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
        // The four setters share one signature, so a list of member pointers can zero every side.
        // Any padding left would shrink the plot and break the 20 points per unit.
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(0);
        graph->setAxisSet(nullptr);
        auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
        space->setXRange(range(0, 10));
        space->setYRange(range(0, 10));
        plot = make<CHBarPlot>();
        // Snapping to pixels would move edges, and the exact lengths and widths expected below
        // would no longer hold.
        plot->setAlignsPointsToPixels(false);
        plot->setDataSource(bars);
        // The same object serves both roles. The fixture keeps its own reference, so tests can set
        // extra and read pressed afterwards.
        plot->setBarDelegate(bars);
        graph->addPlot(plot);
        // Several tests ask for bar geometry without drawing, so the layers need their sizes here
        // already.
        graph->layoutIfNeeded();
    }
    // Renders into a context that notes drawing calls instead of making pixels. The list is
    // returned as a copy because the context ends with this function.
    std::vector<CGDrawingRecord> draw() {
        auto context = CGContext::createRecording(CGSizeMake(200, 200));
        graph->layoutAndRenderInContext(*context);
        return *context->recordedCalls();
    }
    // Presses are sent to the graph in its own coordinates, so a point chosen in the plot has to
    // be converted first.
    CGPoint inGraph(CGPoint plotPoint) const { return plot->convertPointToLayer(plotPoint, graph.get()); }

    std::shared_ptr<Bars> bars;
    Ref<CHXYGraph> graph;
    Ref<CHBarPlot> plot;
};

TEST(BarPlot, BarsStandAtFetchedOrSpreadLocations) {
    struct Case {
        const char* name;
        std::size_t records;
        std::optional<std::pair<double, double>> plotRange;
        std::vector<double> locations;
    } cases[] = {
        {"fetched", 3, std::nullopt, {0, 1, 2}},
        {"spread over a range", 5, std::pair{0.0, 10.0}, {0, 2.5, 5, 7.5, 10}},
        {"one record at the range's start", 1, std::pair{3.0, 10.0}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarGraph g(std::vector<double>(c.records, 1));
        // With a plot range the locations come from it and not from the source: five records over
        // 0 to 10 leave four gaps of 10 / 4 = 2.5. A single record has no gap to divide and stands
        // at the start, 3.
        if (c.plotRange) g.plot->setPlotRange(range(c.plotRange->first, c.plotRange->second));
        g.plot->reloadData();
        Array expected;
        for (double location : c.locations) expected.push_back(location);
        EXPECT_EQ(g.plot->barLocations(), expected);
    }
}

TEST(BarPlot, CornersAreRoundedNoMoreThanTheBarAllows) {
    BarGraph g({0.2}, {5});
    g.plot->setBarWidthsAreInViewCoordinates(true);
    g.plot->setBarWidth(CHDecimalFromInteger(10));
    g.plot->setBarCornerRadius(-3);
    // A negative radius is kept as its magnitude.
    EXPECT_EQ(g.plot->barCornerRadius(), 3);
    // 8 is more than the bar can take: it is 10 points wide, which allows 5, and only 4 points
    // long, which allows 4. The smaller limit wins.
    g.plot->setBarCornerRadius(8);
    g.plot->reloadData();
    CGPoint base, tip;
    ASSERT_TRUE(g.plot->barAtRecordIndex(0, &base, &tip));
    EXPECT_EQ(tip.y - base.y, 4) << "0.2 units of 20 points";
    std::optional<CGPath> path = g.plot->newBarPath(nullptr, 0);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->boundingBox().size.width, 10);
    // The first side runs up to where the corner's curve starts: radius 4
    // (the bar's length) takes the whole side.
    const auto& elements = path->elements();
    ASSERT_GE(elements.size(), 2u);
    // The first side ends at the tip less the radius, 4 - 4 = 0 above the base. Limiting by half
    // the width alone would end it 1 point below the base, and no limit at all 4 points below.
    EXPECT_NEAR(elements[1].points[0].y, base.y, 1e-9);
}

TEST(BarPlot, ABarBelowItsBaseGrowsDownAndLabelsBelowItsTip) {
    BarGraph g({-2, 3}, {2, 6});
    // Base 4 lies above both tips, -2 and 3, so the sign of a tip alone must not decide the
    // direction.
    g.plot->setBaseValue(CHDecimalFromInteger(4));
    g.plot->setLabelTextStyle(CHTextStyle::textStyle());
    g.plot->reloadData();
    g.plot->relabel();
    CGPoint base, tip;
    ASSERT_TRUE(g.plot->barAtRecordIndex(0, &base, &tip));
    EXPECT_LT(tip.y, base.y);
    ASSERT_TRUE(g.plot->labelAnnotations());
    EXPECT_EQ((*g.plot->labelAnnotations())[0]->displacement(), CGPointMake(0, -10));
    EXPECT_EQ((*g.plot->labelAnnotations())[1]->displacement(), CGPointMake(0, -10)) << "3 is below the base 4 too";

    // A y range running down turns the labels of rising bars.
    g.plot->setBaseValue(NSDecimalZero());
    // The range starts at 10 and runs to 0, so larger values lie lower in the view. Bar 1 now
    // rises from 0 to 3 in data but points down on screen, and its label has to follow the screen.
    cast<CHXYPlotSpace>(g.graph->defaultPlotSpace())->setYRange(range(10, -10));
    g.plot->repositionAllLabelAnnotations();
    EXPECT_EQ((*g.plot->labelAnnotations())[1]->displacement(), CGPointMake(0, -10));
}

TEST(BarPlot, ASourceMayLeaveABarUnfilledOrKeepThePlotsFill) {
    BarGraph g({1, 2, 3});
    g.bars->extra = CHBarPlotDataSource::BarFills;
    g.plot->setFill(CHFill::fillWithColor(CHColor::redColor()));
    // Without a line style no outlines are asked for, which leaves the fills as the calls of
    // interest.
    g.plot->setLineStyle(nullptr);
    int fills = 0;
    for (const CGDrawingRecord& call : g.draw())
        if (call.op == "fillPath") {
            ++fills;
            EXPECT_EQ(call.color, CGColor::rgb(1, 0, 0));
        }
    // Bars 0 and 2 answer nullopt and take the plot's red; bar 1 answers the null fill and must
    // not fall back to it.
    EXPECT_EQ(fills, 2) << "the bar given the null fill stays empty";
}

TEST(BarPlot, WidthsInViewPointsIgnoreTheScale) {
    BarGraph g({5});
    g.plot->setBarWidthsAreInViewCoordinates(true);
    g.plot->setBarWidth(CHDecimalFromInteger(20));
    // This factor still applies to widths in points: 20 × 0.5 = 10. The scale that is ignored is
    // the plot space's.
    g.plot->setBarWidthScale(0.5);
    g.plot->reloadData();
    EXPECT_EQ(g.plot->newBarPath(nullptr, 0)->boundingBox().size.width, 10);
    // A data unit shrinks from 20 points to 2, yet a width given in points must stay at 10.
    cast<CHXYPlotSpace>(g.graph->defaultPlotSpace())->setXRange(range(0, 100));
    EXPECT_EQ(g.plot->newBarPath(nullptr, 0)->boundingBox().size.width, 10);

    g.plot->setBarWidthsAreInViewCoordinates(false);
    g.plot->setBarWidth(CHDecimalFromInteger(10));
    EXPECT_NEAR(g.plot->newBarPath(nullptr, 0)->boundingBox().size.width, 10, 1e-9) << "10 units of 2 points, halved";
}

TEST(BarPlot, APressReportsTheLowestBarUnderIt) {
    // With 20 points to a unit the bars are centred at 80, 84 and 160 and reach up to 100.
    BarGraph g({5, 5, 5}, {4, 4.2, 8});
    g.plot->reloadData();
    // 82 lies 2 points from both of the first two centres, where their bars overlap, so the lower
    // index has to win.
    EXPECT_TRUE(g.graph->pointingDeviceDownEvent(nullptr, g.inGraph(CGPointMake(82, 40))));
    EXPECT_EQ(g.bars->pressed, std::vector<std::size_t>{0});
    g.bars->pressed.clear();
    // 120 is 36 points from the nearest centre. No bar is hit, so the event is left unhandled and
    // the delegate hears nothing.
    EXPECT_FALSE(g.graph->pointingDeviceDownEvent(nullptr, g.inGraph(CGPointMake(120, 40))));
    EXPECT_TRUE(g.bars->pressed.empty());
}

TEST(BarPlot, MisuseIsRefused) {
    BarGraph g({1, 2});
    g.plot->setBarLocations(Array{1, 2, 3});
    g.plot->setBarTips(Array{1, 2});
    // Set again after the tips, so that three locations stand against two tips when drawing
    // starts.
    g.plot->setBarLocations(Array{1, 2, 3});
    auto context = CGContext::createRecording(CGSizeMake(200, 200));
    try {
        // The setters accept unequal counts; the mismatch is raised only when the plot draws.
        g.plot->renderAsVectorInContext(*context);
        ADD_FAILURE() << "drawn";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Number of bar locations and lengths do not match");
    }
    // Turning the bars swaps the axes: the tip is then measured along x and the location along y.
    g.plot->setBarsAreHorizontal(true);
    EXPECT_EQ(g.plot->fieldIdentifiersForCoordinate(CHPlotCoordinate::X), std::vector<std::size_t>{CHBarPlot::Tip});
    EXPECT_EQ(g.plot->fieldIdentifiersForCoordinate(CHPlotCoordinate::Y), std::vector<std::size_t>{CHBarPlot::Location});
}

TEST(BarPlot, ABarPlotComesBackFromItsArchive) {
    // The width 0.8, radius 2, gradient fill and line width 1 checked below come from this
    // factory; only the base value and the range are set here. The archive has to carry both
    // sorts.
    auto plot = CHBarPlot::tubularBarPlotWithColor(CHColor::greenColor(), true);
    plot->setBaseValue(CHDecimalFromInteger(2));
    plot->setPlotRange(range(0, 5));
    std::string error;
    auto copy = cast<CHBarPlot>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(plot), &error));
    ASSERT_TRUE(copy) << error;
    EXPECT_TRUE(copy->barsAreHorizontal());
    EXPECT_TRUE(CHDecimalEquals(copy->barWidth(), CHDecimalFromDouble(0.8)));
    EXPECT_EQ(copy->barCornerRadius(), 2);
    EXPECT_TRUE(CHDecimalEquals(copy->baseValue(), CHDecimalFromInteger(2)));
    ASSERT_TRUE(copy->plotRange());
    EXPECT_EQ(copy->plotRange()->lengthDouble(), 5);
    // The cast gives null for any other kind of fill, so this checks that the gradient's own class
    // survived.
    EXPECT_TRUE(cast<CHFillGradient>(copy->fill()));
    EXPECT_EQ(copy->lineStyle()->lineWidth(), 1);
}

} // namespace
} // namespace zd
