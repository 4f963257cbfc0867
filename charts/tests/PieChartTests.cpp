// The pie chart: slice angles as drawn (recorded arcs), gaps for NaN,
// pies that draw nothing, radii, taps on rings and offset slices, fills
// from the source and the default colours.
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPieChart.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHXYGraph.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zd {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One object acts as both data source and delegate. answers() reports which optional questions it
// handles: the plain value at first, plus whatever flags a test puts in extra. A test that sets
// unfilled or pushed therefore also sets the matching flag.
class Slices : public CHPieChartDataSource, public CHPieChartDelegate {
public:
    explicit Slices(std::vector<double> values) : values(std::move(values)) {}
    unsigned answers() const override { return DoubleForRecord | extra; }
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return values.size(); }
    double doubleForPlot(CHPlot&, std::size_t, std::size_t index) override { return values[index]; }
    Ref<CHFill> sliceFillForPieChart(CHPieChart&, std::size_t index) override {
        // The blue here is the exact colour that Pie::arcs looks for when it counts fills, so the
        // two must change together.
        return index == unfilled ? nullptr : CHFill::fillWithColor(CHColor::blueColor());
    }
    CGFloat radialOffsetForPieChart(CHPieChart&, std::size_t index) override { return index == pushed ? offset : 0; }
    // Indexes pile up in the order of the taps, so a test that taps repeatedly clears the list
    // between taps.
    void pieChartSliceWasSelectedAtRecordIndex(CHPieChart&, std::size_t index) override { selected.push_back(index); }

    std::vector<double> values;
    unsigned extra = 0;
    // 99 is beyond the last index of the pies built here, so by default no slice is unfilled or
    // pushed.
    std::size_t unfilled = 99, pushed = 99;
    CGFloat offset = 0;
    std::vector<std::size_t> selected;
};

// A 200 × 200 graph without paddings or axes holding one pie.
struct Pie {
    explicit Pie(std::vector<double> values, CGFloat radius = 80) : slices(std::make_shared<Slices>(std::move(values))) {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
        // Goes through the four padding setters as member pointers. With no padding the pie has
        // the whole 200 × 200 area, and a radius of 80 fits within the 100 available on each side
        // of the centre.
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(0);
        graph->setAxisSet(nullptr);
        chart = make<CHPieChart>();
        // A chart made without a frame has a radius of 0, so it must be given one here.
        chart->setPieRadius(radius);
        chart->setDataSource(slices);
        chart->setPieDelegate(slices);
        graph->addPlot(chart);
        // Gives the layers their sizes before a test asks around() for a point.
        graph->layoutIfNeeded();
    }

    struct Arc {
        CGFloat radius, start, end;
        bool clockwise;
    };
    // The arcs of one drawing, in order.
    std::vector<Arc> arcs(int* fills = nullptr, int* strokes = nullptr) {
        // Rendering goes into a context that records calls instead of painting. It also has a
        // lasting effect on the chart: taps are answered from what was last drawn, so tests call
        // this before tapping even when they ignore the result.
        auto context = CGContext::createRecording(CGSizeMake(200, 200));
        graph->layoutAndRenderInContext(*context);
        std::vector<Arc> found;
        for (const CGDrawingRecord& call : *context->recordedCalls()) {
            // The arguments follow the Core Graphics order of centre x, centre y, radius, start
            // angle, end angle and clockwise flag, so the centre in 0 and 1 is skipped.
            if (call.op == "addArc") found.push_back({call.args[2], call.args[3], call.args[4], call.args[5] != 0});
            // Counts blue fills alone, leaving out anything filled in another colour. Both
            // counters are added to and not reset, so callers start them at 0.
            if (fills && call.op == "fillPath" && call.color == CGColor::rgb(0, 0, 1)) ++*fills;
            if (strokes && call.op == "strokePath") ++*strokes;
        }
        return found;
    }

    // A point at a distance and an angle (radians) from the pie's centre, in the graph.
    CGPoint around(CGFloat distance, double angle) const {
        Ref<CHPlotArea> area = graph->plotAreaFrame()->plotArea();
        CGRect b = area->bounds();
        // The pie is centred in the plot area, but taps are given in the graph's coordinates, so
        // the centre is converted first.
        CGPoint center = area->convertPointToLayer(CGPointMake(b.size.width / 2, b.size.height / 2), graph.get());
        // Angles run counterclockwise from 3 o'clock, so π/2 lies straight above the centre.
        return CGPointMake(center.x + distance * std::cos(angle), center.y + distance * std::sin(angle));
    }

    std::shared_ptr<Slices> slices;
    Ref<CHXYGraph> graph;
    Ref<CHPieChart> chart;
};

// Single precision, so the angles are compared with a small tolerance.
constexpr float Pi = float(M_PI);

TEST(PieChart, SlicesTakeTheirShareOfATurnFromTheStartAngle) {
    Pie pie({1, 1, 2});
    pie.chart->setStartAngle(Pi / 2);
    // Direction 0 runs clockwise, with angles falling from the start, and direction 1 runs
    // counterclockwise. The values add up to 4, so the shares are 1/4, 1/4 and 1/2 of a turn.
    pie.chart->setSliceDirection(0);
    auto arcs = pie.arcs();
    ASSERT_EQ(arcs.size(), 3u);
    // Clockwise from 12 o'clock: a quarter to 3 o'clock, a quarter, a half.
    const float expected[][2] = {{Pi / 2, 0}, {0, -Pi / 2}, {-Pi / 2, -3 * Pi / 2}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(arcs[i].start, expected[i][0], 1e-6);
        EXPECT_NEAR(arcs[i].end, expected[i][1], 1e-6);
        EXPECT_TRUE(arcs[i].clockwise);
        EXPECT_EQ(arcs[i].radius, 80);
    }
    EXPECT_EQ(pie.chart->sliceWidths(), (Array{0.25, 0.25, 0.5}));

    pie.chart->setSliceDirection(1);
    arcs = pie.arcs();
    ASSERT_EQ(arcs.size(), 3u);
    // The first quarter now goes up from π/2 to π.
    EXPECT_NEAR(arcs[0].end, Pi, 1e-6);
    EXPECT_FALSE(arcs[0].clockwise);
}

TEST(PieChart, ANaNSliceTakesNoAngleAndItsLabelIsHidden) {
    // The NaN is left out of the total as well: 1 + 1 = 2, so each remaining slice gets half a
    // turn.
    Pie pie({1, NaN, 1});
    pie.chart->setStartAngle(0);
    pie.chart->setSliceDirection(1);
    pie.chart->setLabelTextStyle(CHTextStyle::textStyle());
    auto arcs = pie.arcs();
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0].end, Pi, 1e-6);
    EXPECT_NEAR(arcs[1].start, Pi, 1e-6) << "the next slice closes the gap";
    EXPECT_NEAR(arcs[1].end, 2 * Pi, 1e-5);

    pie.chart->relabel();
    ASSERT_TRUE(pie.chart->labelAnnotations());
    const auto& labels = *pie.chart->labelAnnotations();
    // The NaN record still has an annotation, which keeps label indexes equal to record indexes.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_FALSE(labels[1]->contentLayer()) << "a NaN value gets no label layer";
    ASSERT_TRUE(labels[0]->contentLayer());
    EXPECT_FALSE(labels[0]->contentLayer()->isHidden());
    // The first label sits at the middle of its half turn, radius plus offset out.
    EXPECT_NEAR(labels[0]->displacement().x, 0, 1e-4);
    // The first slice spans 0 to π, so its middle is at π/2. The distance is the radius 80 plus
    // the default label offset 10, giving 90 · sin(π/2) = 90 upwards and nothing sideways.
    EXPECT_NEAR(labels[0]->displacement().y, 90, 1e-4);
}

TEST(PieChart, PiesWithoutAShareDrawAndSelectNothing) {
    // With a total of zero there is nothing to divide by, and 1 and -1 cancel out to that just as
    // plain zeros do.
    struct Case {
        const char* name;
        std::vector<double> values;
        int direction;
    } cases[] = {
        {"all zero", {0, 0, 0}, 1},
        {"summing to zero", {1, -1}, 1},
        {"no values", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pie pie(c.values);
        pie.chart->setSliceDirection(c.direction);
        EXPECT_TRUE(pie.arcs().empty());
        // The point is 40 from the centre, well inside the radius of 80, so the tap fails because
        // no slice was drawn and not because it missed the pie.
        EXPECT_FALSE(pie.graph->pointingDeviceDownEvent(nullptr, pie.around(40, 0.3)));
        EXPECT_TRUE(pie.slices->selected.empty());
    }

    // Another direction draws every slice with no angle and selects nothing.
    Pie pie({1, 2});
    pie.chart->setSliceDirection(2);
    // Equal start and end angles mean that the slice covers no part of the turn.
    for (const Pie::Arc& arc : pie.arcs()) EXPECT_EQ(arc.start, arc.end);
    EXPECT_FALSE(pie.graph->pointingDeviceDownEvent(nullptr, pie.around(40, 0.3)));
    EXPECT_TRUE(pie.slices->selected.empty());
}

TEST(PieChart, RadiiAreStoredAsTheirSize) {
    auto chart = make<CHPieChart>(CGRectMake(0, 0, 100, 60));
    // Half the smaller side is 30, and 0.8 of that is 24.
    EXPECT_FLOAT_EQ(chart->pieRadius(), 24) << "0.8 of half the smaller side";
    EXPECT_EQ(chart->labelOffset(), 10);
    chart->setPieRadius(-50);
    chart->setPieInnerRadius(-10);
    // A negative radius is kept as its magnitude.
    EXPECT_EQ(chart->pieRadius(), 50);
    EXPECT_EQ(chart->pieInnerRadius(), 10);
    EXPECT_EQ(make<CHPieChart>()->pieRadius(), 0);
}

TEST(PieChart, TapsOnARingSelectOnlyBetweenItsRadii) {
    Pie pie({1, 1});
    pie.chart->setStartAngle(0);
    pie.chart->setSliceDirection(1);
    pie.chart->setPieInnerRadius(20);
    auto arcs = pie.arcs(); // a chart answers taps on what it has drawn
    // Each slice adds its outer arc and then its inner one, which is why index 1 is the inner arc
    // of the first slice.
    ASSERT_EQ(arcs.size(), 4u) << "outer and inner arc per slice";
    EXPECT_EQ(arcs[1].radius, 20);
    EXPECT_TRUE(arcs[1].clockwise) << "the inner arc runs back";
    struct Case {
        const char* name;
        CGFloat distance;
        double angle;
        // An empty value means that the tap must be reported as unhandled and that nothing is
        // selected.
        std::optional<std::size_t> slice;
    } cases[] = {
        {"first slice", 50, M_PI / 4, 0},
        {"second slice", 50, 5 * M_PI / 4, 1},
        {"in the hole", 10, M_PI / 4, std::nullopt},
        {"past the rim", 90, M_PI / 4, std::nullopt},
        {"on the rim", 79.9, 3 * M_PI / 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pie.slices->selected.clear();
        bool handled = pie.graph->pointingDeviceDownEvent(nullptr, pie.around(c.distance, c.angle));
        EXPECT_EQ(handled, c.slice.has_value());
        EXPECT_EQ(pie.slices->selected, c.slice ? std::vector<std::size_t>{*c.slice} : std::vector<std::size_t>{});
    }
}

TEST(PieChart, AnOffsetSliceIsTappedWhereItWasDrawn) {
    Pie pie({1, 1});
    pie.chart->setStartAngle(0);
    pie.chart->setSliceDirection(1);
    // Both the flag and the pushed index are needed for the offset to apply.
    pie.slices->extra = CHPieChartDataSource::RadialOffsets;
    pie.slices->pushed = 0;
    pie.slices->offset = 30;
    pie.arcs();
    // Pushed 30 up (its middle is at 12 o'clock): 100 from the centre is 70 from its own.
    EXPECT_TRUE(pie.graph->pointingDeviceDownEvent(nullptr, pie.around(100, M_PI / 2)));
    EXPECT_EQ(pie.slices->selected, std::vector<std::size_t>{0});
}

TEST(PieChart, ASourceThatGivesNoFillLeavesThatSliceUnfilled) {
    Pie pie({1, 1, 1});
    pie.slices->extra = CHPieChartDataSource::SliceFills;
    pie.slices->unfilled = 1;
    // The border style is what makes the chart stroke its slices, so strokes can be counted apart
    // from fills.
    pie.chart->setBorderLineStyle(CHLineStyle::lineStyle());
    int fills = 0, strokes = 0;
    pie.arcs(&fills, &strokes);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(strokes, 3) << "every slice keeps its border";
}

TEST(PieChart, DefaultColoursLightenEveryTenSlicesUnclamped) {
    // The colours repeat every ten slices, and each full round adds 0.1 to red, green and blue.
    // Index 23 is the fourth colour in its third round: (1, 1, 0) plus 0.2 gives (1.2, 1.2, 0.2),
    // which may exceed 1.
    struct Case {
        std::size_t index;
        float red, green, blue;
    } cases[] = {
        {0, 1, 0, 0},          {1, 0, 1, 0},       {4, 0.25f, 0.5f, 0.25f}, {9, 0, 1, 1},
        {10, 1.1f, 0.1f, 0.1f}, {11, 0.1f, 1.1f, 0.1f}, {23, 1.2f, 1.2f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto rgba = CHPieChart::defaultPieSliceColorForIndex(c.index)->cgColor()->rgba();
        EXPECT_FLOAT_EQ(float(rgba[0]), c.red);
        EXPECT_FLOAT_EQ(float(rgba[1]), c.green);
        EXPECT_FLOAT_EQ(float(rgba[2]), c.blue);
        // The lightening leaves the alpha alone.
        EXPECT_EQ(rgba[3], 1.0);
    }
}

} // namespace
} // namespace zd
