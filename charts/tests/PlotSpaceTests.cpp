/*
 * Checks how an XY plot space converts between data values and view points, and how its ranges
 * react to limits, zooming, dragging and fitting to plots. Most tests start from a fixture that
 * builds and lays out a graph, then work on its default plot space, whose ranges start as 0 to 1
 * on both axes. Mapping tests go through both the decimal and the double precision calls, which
 * must agree. Notification counters and a recording delegate show what a change announces and
 * whether a delegate can stop it. Delegates are locals passed by address, so each test detaches
 * its delegate before it ends.
 */
#include "charts/CHExceptions.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zd {
namespace {

using test::NotificationCounter;

// The second argument is a length, not an end: range(2, 3) covers 2 to 5, and a negative length
// gives a range that runs downwards.
Ref<CHPlotRange> range(double location, double length) {
    return make<CHPlotRange>(CHDecimalFromDouble(location), CHDecimalFromDouble(length));
}

// The order is x, then y; the mapping tests read index 0 as x and index 1 as y.
std::vector<NSDecimal> point(double x, double y) { return {CHDecimalFromDouble(x), CHDecimalFromDouble(y)}; }

// A graph whose plot area is 290 × 250, as the poll's chart lays it out.
struct Fixture {
    Ref<CHXYGraph> graph;
    Ref<CHXYPlotSpace> space;

    explicit Fixture(CHScaleKind x = CHScaleKind::Linear) {
        graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260), x);
        // The four setters share one signature, so a loop over member pointers can apply them.
        // Five points on each side take 10 from each dimension: 300 - 10 = 290 and 260 - 10 = 250.
        for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
            ((*graph).*set)(5);
        graph->setAxisSet(nullptr);
        // Layout has to run after the paddings are set, since the mapping works from the laid out
        // size of the plot area. Every expected view point below depends on it.
        graph->layoutIfNeeded();
        space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    }
};

// Writes down what it is told and answers as set.
class RecordingDelegate : public CHPlotSpaceDelegate {
public:
    std::vector<CHPlotCoordinate> changed;
    // An empty optional means the delegate gives no answer, which is different from an explicit
    // false; the tests use false as the veto.
    std::optional<bool> handleDown;
    std::optional<bool> scale;
    void plotSpaceDidChangePlotRangeForCoordinate(CHPlotSpace&, CHPlotCoordinate c) override { changed.push_back(c); }
    std::optional<bool> plotSpaceShouldHandlePointingDeviceDownEvent(CHPlotSpace&, UIEvent*, CGPoint) override { return handleDown; }
    std::optional<bool> plotSpaceShouldScaleByAboutPoint(CHPlotSpace&, CGFloat, CGPoint) override { return scale; }
};

TEST(XYPlotSpace, LinearMappingBothWays) {
    Fixture f;
    // With both ranges at 0 to 1, a value's share of the range is its share of the area: 0.5 × 290
    // = 145 and 0.5 × 250 = 125.
    EXPECT_EQ(f.space->plotAreaViewPointForPlotPoint(point(0.5, 0.5)), CGPointMake(145, 125));
    EXPECT_EQ(f.space->plotAreaViewPointForPlotPoint(point(1, 1)), CGPointMake(290, 250));
    EXPECT_EQ(f.space->plotAreaViewPointForDoublePrecisionPlotPoint({0.5, 0.5}), CGPointMake(145, 125));

    std::vector<NSDecimal> back = f.space->plotPointForPlotAreaViewPoint(CGPointMake(145, 125));
    EXPECT_DOUBLE_EQ(CHDecimalDoubleValue(back[0]), 0.5);
    EXPECT_DOUBLE_EQ(CHDecimalDoubleValue(back[1]), 0.5);
    // 29 of 290 points and 25 of 250 points are both a tenth. The tolerance leaves room for
    // rounding in the double precision path.
    std::vector<double> fast = f.space->doublePrecisionPlotPointForPlotAreaViewPoint(CGPointMake(29, 25));
    EXPECT_NEAR(fast[0], 0.1, 1e-7);
    EXPECT_NEAR(fast[1], 0.1, 1e-7);

    // The share of the range would be (5 - 3) / 0 here. Both paths have to give 0 instead of an
    // infinite or undefined coordinate.
    f.space->setXRange(range(3, 0));
    EXPECT_EQ(f.space->plotAreaViewPointForPlotPoint(point(5, 0)).x, 0) << "a zero length maps to 0";
    EXPECT_EQ(f.space->plotAreaViewPointForDoublePrecisionPlotPoint({5, 0}).x, 0);
}

TEST(XYPlotSpace, LogarithmicMapping) {
    Fixture f(CHScaleKind::Logarithmic);
    EXPECT_EQ(f.space->xScaleType(), CHScaleKind::Logarithmic);
    // The range runs from 1 to 100, whose base ten logarithms are 0 and 2. The logarithm of 10 is
    // 1, halfway, so it lands at 290 / 2 = 145. The comparison is made in float to absorb rounding
    // from the logarithms.
    f.space->setXRange(range(1, 99));
    EXPECT_FLOAT_EQ(float(f.space->plotAreaViewPointForPlotPoint(point(10, 0)).x), 145);
    EXPECT_FLOAT_EQ(float(f.space->plotAreaViewPointForDoublePrecisionPlotPoint({10, 0}).x), 145);
    EXPECT_EQ(f.space->plotAreaViewPointForPlotPoint(point(0, 0)).x, 0) << "no logarithm of 0";
    std::vector<NSDecimal> back = f.space->plotPointForPlotAreaViewPoint(CGPointMake(145, 0));
    EXPECT_NEAR(CHDecimalDoubleValue(back[0]), 10, 1e-9) << "the inverse gives the value back";

    // Here the value 10 has a logarithm but the start of the range has none, so the whole axis
    // collapses to 0 rather than giving an infinite coordinate.
    f.space->setXRange(range(0, 100));
    EXPECT_EQ(f.space->plotAreaViewPointForPlotPoint(point(10, 0)).x, 0) << "a range starting at 0 maps to 0";
}

TEST(XYPlotSpace, UnknownScaleTypeIsMisuse) {
    Fixture f;
    // The setter takes the value without complaint; the exception comes only when a point is
    // mapped, forwards or backwards. Code that sets a scale type therefore can't rely on the
    // setter to reject a bad one.
    f.space->setXScaleType(CHScaleKind(7));
    EXPECT_THROW(f.space->plotAreaViewPointForPlotPoint(point(1, 1)), CHException);
    EXPECT_THROW(f.space->plotAreaViewPointForDoublePrecisionPlotPoint({1, 1}), CHException);
    EXPECT_THROW(f.space->plotPointForPlotAreaViewPoint(CGPointMake(1, 1)), CHException);
}

TEST(XYPlotSpace, ZeroSizedPlotAreaMapsToNaNAndChangesNoRange) {
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    graph->layoutIfNeeded();
    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    // Going from view to data divides by the size of the plot area, which is zero here. Both paths
    // report this as NaN, so callers have to check for it before they build a range from the
    // result.
    std::vector<NSDecimal> p = space->plotPointForPlotAreaViewPoint(CGPointMake(1, 1));
    EXPECT_TRUE(NSDecimalIsNotANumber(p[0]));
    EXPECT_TRUE(std::isnan(space->doublePrecisionPlotPointForPlotAreaViewPoint(CGPointMake(1, 1))[1]));
    // Interaction is switched on so that a disabled space can't be the reason why the range stays
    // as it was.
    space->setAllowsUserInteraction(true);
    space->scaleByAboutPoint(2, CGPointZero);
    EXPECT_TRUE(space->xRange()->isEqualToRange(range(0, 1).get()));
}

TEST(XYPlotSpace, RangeChangesNotifyOnce) {
    Fixture f;
    RecordingDelegate delegate;
    f.space->setDelegate(&delegate);
    // The counters start after the fixture has finished its setup, so only the changes made below
    // are counted.
    NotificationCounter mapping(CHPlotSpaceCoordinateMappingDidChangeNotification, f.space);
    NotificationCounter redraw(CHGraphNeedsRedrawNotification, f.graph);
    f.space->setXRange(range(0, 1));
    EXPECT_EQ(mapping.count, 0) << "an equal range posts nothing";
    f.space->setXRange(range(2, 3));
    EXPECT_EQ(mapping.count, 1);
    // Only a lower bound is checked, because one range change may ask for more than one redraw.
    // The mapping notification, by contrast, must come exactly once.
    EXPECT_GE(redraw.count, 1);
    EXPECT_EQ(delegate.changed, std::vector<CHPlotCoordinate>{CHPlotCoordinate::X});
    EXPECT_THROW(f.space->setXRange(nullptr), CHException);

    int before = mapping.count;
    f.space->setYScaleType(CHScaleKind::Logarithmic);
    EXPECT_EQ(mapping.count, before) << "a scale type change is only a redraw";
    // The delegate was declared after the fixture and so is destroyed before it. Detaching it
    // keeps the space from holding a pointer to a dead object while the graph is torn down.
    f.space->setDelegate(nullptr);
}

TEST(XYPlotSpace, GlobalRangesBoundTheRange) {
    struct Case {
        double location, length, wantLocation, wantLength;
    };
    // The range is slid before it is cut. 8 to 12 keeps its length of 4 and moves to 6 to 10, and
    // -3 to -1 moves up to 0 to 2. A length of 20 can't fit, so it becomes the whole global range,
    // and 2 to 5 already fits and stays.
    const Case cases[] = {{8, 4, 6, 4}, {-5, 20, 0, 10}, {-3, 2, 0, 2}, {2, 3, 2, 3}};
    for (const Case& c : cases) {
        Fixture f;
        f.space->setGlobalXRange(range(0, 10));
        f.space->setXRange(range(c.location, c.length));
        EXPECT_DOUBLE_EQ(f.space->xRange()->locationDouble(), c.wantLocation) << c.location << " " << c.length;
        EXPECT_DOUBLE_EQ(f.space->xRange()->lengthDouble(), c.wantLength);
    }
    Fixture f;
    // The order is reversed from the cases above: 20 to 24 is set while nothing limits it, and the
    // later global range pulls it to 6 to 10.
    f.space->setXRange(range(20, 4));
    f.space->setGlobalXRange(range(0, 10));
    EXPECT_DOUBLE_EQ(f.space->xRange()->locationDouble(), 6) << "a new global range moves the current range in";
    // Removing the limit doesn't bring back the earlier location of 20; the adjusted range is the
    // only one kept.
    f.space->setGlobalXRange(nullptr);
    EXPECT_DOUBLE_EQ(f.space->xRange()->locationDouble(), 6);
}

TEST(XYPlotSpace, ScaleAboutAPoint) {
    Fixture f;
    // A factor of 2 divides the length by 2. The point is the middle of the area, data value 0.5,
    // and must stay in the middle, so the new range starts at 0.5 - 0.25 = 0.25.
    f.space->scaleByAboutPoint(2, CGPointMake(145, 125));
    EXPECT_DOUBLE_EQ(f.space->xRange()->locationDouble(), 0.25);
    EXPECT_DOUBLE_EQ(f.space->xRange()->lengthDouble(), 0.5);
    EXPECT_DOUBLE_EQ(f.space->yRange()->locationDouble(), 0.25);

    Fixture g;
    g.space->scaleByAboutPoint(0.000001, CGPointMake(145, 125));
    // x = 400 lies beyond the 290 points of the plot area, so there is no point inside to zoom
    // about.
    g.space->scaleByAboutPoint(2, CGPointMake(400, 125));
    EXPECT_TRUE(g.space->xRange()->isEqualToRange(range(0, 1).get())) << "tiny scales and outside points change nothing";

    RecordingDelegate veto;
    veto.scale = false;
    g.space->setDelegate(&veto);
    g.space->scaleByAboutPoint(2, CGPointMake(145, 125));
    EXPECT_TRUE(g.space->xRange()->isEqualToRange(range(0, 1).get()));
    g.space->setDelegate(nullptr);

    // A reversed range zooms about the same data point.
    Fixture r;
    // The range runs from 1 down to 0. The middle is still 0.5, the length becomes -0.5, and the
    // start lies half of that on the upper side: 0.5 + 0.25 = 0.75.
    r.space->setXRange(range(1, -1));
    r.space->scaleByAboutPoint(2, CGPointMake(145, 125));
    EXPECT_DOUBLE_EQ(r.space->xRange()->locationDouble(), 0.75);
    EXPECT_DOUBLE_EQ(r.space->xRange()->lengthDouble(), -0.5);
}

TEST(XYPlotSpace, DraggingNeedsInteractionAndAPressInsideTheFrame) {
    Fixture f;
    EXPECT_FALSE(f.space->pointingDeviceDownEvent(nullptr, CGPointMake(150, 130)));
    f.space->setAllowsUserInteraction(true);
    // Press points are in the graph's coordinates, so (2, 2) falls in the 5 point padding.
    EXPECT_FALSE(f.space->pointingDeviceDownEvent(nullptr, CGPointMake(2, 2))) << "outside the plot area frame";
    EXPECT_FALSE(f.space->isDragging());
    EXPECT_FALSE(f.space->pointingDeviceUpEvent(nullptr, CGPointMake(2, 2))) << "no drag to end";

    EXPECT_TRUE(f.space->pointingDeviceDownEvent(nullptr, CGPointMake(150, 130)));
    EXPECT_TRUE(f.space->isDragging());
    // 29 points to the right is a tenth of the width: the data follow the finger.
    EXPECT_TRUE(f.space->pointingDeviceDraggedEvent(nullptr, CGPointMake(179, 130)));
    // The range moves against the finger: 29 / 290 = 0.1 of a length of 1 is subtracted from the
    // location. The y range stays put since the finger didn't move vertically.
    EXPECT_NEAR(f.space->xRange()->locationDouble(), -0.1, 1e-12);
    EXPECT_NEAR(f.space->yRange()->locationDouble(), 0, 1e-12);
    EXPECT_TRUE(f.space->pointingDeviceUpEvent(nullptr, CGPointMake(179, 130)));
    EXPECT_FALSE(f.space->isDragging());

    RecordingDelegate veto;
    // The false means the delegate takes the press over. The event reports true so that nobody
    // else handles it, yet no drag starts.
    veto.handleDown = false;
    f.space->setDelegate(&veto);
    EXPECT_TRUE(f.space->pointingDeviceDownEvent(nullptr, CGPointMake(150, 130))) << "a veto counts as handled";
    EXPECT_FALSE(f.space->isDragging());
    f.space->setDelegate(nullptr);
}

// A plot that covers a fixed x range.
class RangePlot : public CHPlot {
public:
    RangePlot(double location, double length) : x_(range(location, length)) {}
    // Null means the plot has no extent along that axis. Fitting has to skip it, not treat it as
    // an empty range at 0.
    Ref<CHPlotRange> plotRangeForCoordinate(CHPlotCoordinate c) override {
        return c == CHPlotCoordinate::X ? x_ : nullptr;
    }

private:
    Ref<CHPlotRange> x_;
};

TEST(XYPlotSpace, ScaleToFitPlots) {
    Fixture f;
    f.space->scaleToFitPlots({});
    EXPECT_TRUE(f.space->xRange()->isEqualToRange(range(0, 1).get()));
    // The plots cover 0 to 2 and 1 to 4, since 3 is a length. Their union is 0 to 4.
    f.space->scaleToFitPlots({make<RangePlot>(0, 2), make<RangePlot>(1, 3)});
    EXPECT_TRUE(f.space->xRange()->isEqualToRange(range(0, 4).get()));
    EXPECT_TRUE(f.space->yRange()->isEqualToRange(range(0, 1).get())) << "no plot gives a y range";
}

} // namespace
} // namespace zd
