/*
 * Checks how a plot area keeps its shared layers (grid lines, axis set, plots, labels and titles)
 * present and in the right order. The groups come and go with what the axes ask for, while the
 * plot group stays. Two helpers turn the state into lists of numbers: stack reads the sublayers
 * that exist, and order reads the configured order, which also names absent layers. When the six
 * layers exist, both lists must match. The remaining tests cover frames under padding and borders,
 * and which plots a group may remove.
 */
#include "charts/CHAxis.h"
#include "charts/CHAxisLabel.h"
#include "charts/CHXYAxis.h"
#include "charts/CHTextStyle.h"
#include "charts/CHAxisLabelGroup.h"
#include "charts/CHAxisSet.h"
#include "charts/CHGridLineGroup.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotGroup.h"
#include "charts/CHTextLayer.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using Type = CHPlotAreaLayerType;

// The plot area's own layers, bottom to top, by type.
std::vector<int> stack(const CHPlotArea& area) {
    // Identifies each sublayer by comparing it with the area's own accessors and records a number
    // equal to its CHPlotAreaLayerType value, so the result can be compared with order().
    // Sublayers added from outside are skipped.
    std::vector<int> types;
    for (const Ref<CALayer>& layer : area.sublayers()) {
        if (layer == area.minorGridLineGroup()) types.push_back(0);
        else if (layer == area.majorGridLineGroup()) types.push_back(1);
        else if (layer == area.axisSet()) types.push_back(2);
        else if (layer == area.plotGroup()) types.push_back(3);
        else if (layer == area.axisLabelGroup()) types.push_back(4);
        else if (layer == area.axisTitleGroup()) types.push_back(5);
    }
    return types;
}

std::vector<int> order(const CHPlotArea& area) {
    std::vector<int> types;
    for (Type t : area.bottomUpLayerOrder()) types.push_back(int(t));
    return types;
}

// An axis set whose one axis asks for every shared layer.
Ref<CHXYAxisSet> fullAxisSet() {
    auto axes = make<CHXYAxisSet>();
    // The y axis stays bare, so a test can tell what the x axis alone brings in.
    Ref<CHAxis> x = axes->xAxis();
    x->setMajorGridLineStyle(CHLineStyle::lineStyle());
    x->setMinorGridLineStyle(CHLineStyle::lineStyle());
    x->setAxisLabels({CHAxisLabel::labelWithText("1", CHTextStyle::textStyle())});
    x->setTitle(std::string("x"));
    return axes;
}

TEST(PlotArea, NewAreaHasOnlyItsPlotGroup) {
    auto area = make<CHPlotArea>(CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(stack(*area), std::vector<int>{3});
    // The order lists the six types from the start, so a layer created later already has its
    // place.
    EXPECT_EQ(order(*area), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    area->setAxisSet(make<CHXYAxisSet>());
    // The axis set goes in below the plot group that was already there, as the order demands.
    EXPECT_EQ(stack(*area), (std::vector<int>{2, 3})) << "bare axes need no groups";
    area->setAxisSet(nullptr);
    EXPECT_EQ(stack(*area), std::vector<int>{3});
}

TEST(PlotArea, AxesBringTheirGroupsAndTakeThemAway) {
    auto area = make<CHPlotArea>(CGRectMake(0, 0, 100, 100));
    auto axes = fullAxisSet();
    area->setAxisSet(axes);
    EXPECT_EQ(stack(*area), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The two grid line groups differ by this flag.
    EXPECT_FALSE(area->minorGridLineGroup()->major());
    EXPECT_TRUE(area->majorGridLineGroup()->major());
    EXPECT_EQ(area->majorGridLineGroup()->plotArea(), area);
    EXPECT_EQ(axes->xAxis()->plotArea(), area);

    // The y axis comes after the x axis in the set.
    axes->yAxis()->setMajorGridLineStyle(CHLineStyle::lineStyle());
    // The index counts the earlier axes that already have such a layer. The x axis has major grid
    // lines and a title, so the y axis gets 1 for both, even though it has no title itself.
    EXPECT_EQ(area->sublayerIndexForAxis(axes->yAxis().get(), Type::AxisMajorGridLines), 1u);
    EXPECT_EQ(area->sublayerIndexForAxis(axes->yAxis().get(), Type::AxisTitles), 1u);
    EXPECT_EQ(area->sublayerIndexForAxis(axes->xAxis().get(), Type::AxisTitles), 0u);

    // Dropping the last title removes the shared group at once, without a layout pass.
    axes->xAxis()->setTitle(std::nullopt);
    EXPECT_EQ(stack(*area), (std::vector<int>{0, 1, 2, 3, 4})) << "no title left, no title group";
    area->setAxisSet(nullptr);
    EXPECT_EQ(stack(*area), std::vector<int>{3});
    // Detaching also clears the axis's link back to the area, which the test can see because it
    // still holds the axes.
    EXPECT_FALSE(axes->xAxis()->plotArea());
}

// The request is given from the top down and the expected stack from the bottom up, so a full
// request comes out reversed.
struct OrderCase {
    std::vector<int> topDown;
    std::vector<int> bottomUp;
};

TEST(PlotArea, TopDownOrderRestacksTheLayers) {
    const OrderCase cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{3}, {0, 1, 2, 4, 5, 3}},
        {{4, 3}, {0, 1, 2, 5, 3, 4}},
        {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}},
        // Malformed orders keep a permutation: repeats, strangers and surplus are ignored.
        {{3, 3, 9, -1, 4}, {0, 1, 2, 5, 4, 3}},
        {{5, 4, 3, 2, 1, 0, 3, 2}, {0, 1, 2, 3, 4, 5}},
    };
    for (const OrderCase& c : cases) {
        auto area = make<CHPlotArea>(CGRectMake(0, 0, 100, 100));
        // The full axis set makes the six layers exist. With fewer, stack would be shorter than
        // the order.
        area->setAxisSet(fullAxisSet());
        area->setTopDownLayerOrder(c.topDown);
        EXPECT_EQ(order(*area), c.bottomUp);
        EXPECT_EQ(stack(*area), c.bottomUp) << "the sublayers follow the order";
    }
}

TEST(PlotArea, ResettingALayerToItselfDoesNothing) {
    auto area = make<CHPlotArea>(CGRectMake(0, 0, 100, 100));
    auto extra = make<CHLayer>();
    // The extra layer sits above the plot group, so removing the group and adding it again on top
    // would show in the positions.
    area->addSublayer(extra);
    Ref<CHPlotGroup> group = area->plotGroup();
    area->setPlotGroup(group);
    EXPECT_EQ(area->sublayers().front(), group);
    EXPECT_EQ(area->sublayers().back(), extra) << "not moved";
}

TEST(PlotArea, LayoutInAFrame) {
    auto frame = make<CHPlotAreaFrame>(CGRectMake(0, 0, 290, 250));
    for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
        ((*frame).*set)(5);
    Ref<CHPlotArea> area = frame->plotArea();
    frame->setAxisSet(make<CHXYAxisSet>());
    frame->layoutIfNeeded();
    // Padding of 5 on each side takes 10 from both dimensions: 290 × 250 becomes 280 × 240.
    EXPECT_EQ(area->frame(), CGRectMake(5, 5, 280, 240));
    // This frame is in the plot area's coordinates, so an origin of -5 reaches back to the outer
    // frame's corner.
    EXPECT_EQ(frame->axisSet()->frame(), CGRectMake(-5, -5, 290, 250)) << "axes may draw into the padding";
    EXPECT_EQ(frame->plotGroup()->frame(), CGRectMake(0, 0, 280, 240)) << "plots stay inside";
}

TEST(PlotArea, ThemeBorderOnTheFrame) {
    auto frame = make<CHPlotAreaFrame>(CGRectMake(0, 0, 290, 250));
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineWidth(1);
    frame->setBorderLineStyle(style);
    frame->layoutIfNeeded();
    // The area is inset by half the line width on each side: 0.5 at the origin, and 290 - 1 = 289
    // by 250 - 1 = 249.
    EXPECT_EQ(frame->plotArea()->frame(), CGRectMake(0.5, 0.5, 289, 249));
}

TEST(PlotGroup, RemovesOnlyItsOwnPlots) {
    auto group = make<CHPlotGroup>();
    auto elsewhere = make<CHLayer>();
    auto plot = make<CHPlot>();
    elsewhere->addSublayer(plot);
    // The plot belongs to another layer, so the group must leave it there.
    group->removePlot(plot);
    EXPECT_EQ(plot->superlayer(), elsewhere.get());
    // Adding moves the plot over from its former parent, after which the group may remove it.
    group->addPlot(plot);
    EXPECT_EQ(plot->superlayer(), group.get());
    group->removePlot(plot);
    EXPECT_EQ(plot->superlayer(), nullptr);
}

} // namespace
} // namespace zd
