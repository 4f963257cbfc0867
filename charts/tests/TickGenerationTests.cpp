/*
 * Checks the tick positions an axis computes under fixed steps, nice steps and an even split, and
 * how visible and excluded ranges cut them down. Each table row becomes a fresh axis on its own
 * plot space. The generator then fills one set of major and one of minor locations, which are
 * turned into doubles and compared with the row. Degenerate input, such as an empty range or an
 * interval of zero, is expected to give no ticks, not an error.
 */
#include "charts/CHAxis.h"
#include "charts/CHPlotRange.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYPlotSpace.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

NSDecimal d(double value) { return CHDecimalFromDouble(value); }

Ref<CHPlotRange> range(double location, double length) { return make<CHPlotRange>(d(location), d(length)); }

// The locations come out of an ordered set, so the list rises even when the plot range runs
// downward, and the expected values are written in that order.
std::vector<double> values(const CHTickLocations& locations) {
    std::vector<double> list;
    for (const NSDecimal& location : locations) list.push_back(CHDecimalDoubleValue(location));
    return list;
}

// An x axis on its own plot space over the given range.
Ref<CHXYAxis> axisOver(double location, double length, CHScaleKind scale = CHScaleKind::Linear) {
    auto space = make<CHXYPlotSpace>();
    // The scale is set before the range, so the range arrives at a space that already knows
    // whether it is logarithmic.
    space->setXScaleType(scale);
    space->setXRange(range(location, length));
    auto axis = make<CHXYAxis>();
    axis->setPlotSpace(space);
    return axis;
}

TEST(TickGeneration, FixedStep) {
    struct Case {
        double origin, interval;
        unsigned minorPerInterval;
        double location, length;
        std::vector<double> major, minor;
    };
    // The row with length -2 covers 0 to 2 just as a rising range would. The last two rows have an
    // interval that is not positive, which could never step through the range and so yields
    // nothing.
    const Case cases[] = {
        {0, 1, 1, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}},
        {0.25, 1, 0, -1, 3, {-0.75, 0.25, 1.25}, {}},
        {0.25, 1, 1, -1, 3, {-0.75, 0.25, 1.25}, {-0.25, 0.75, 1.75}},
        {0, 0.1, 0, 0, 0.3, {0, 0.1, 0.2, 0.3}, {}},
        {0, 1, 0, 2, -2, {0, 1, 2}, {}},
        {0, 0, 1, 0, 10, {}, {}},
        {0, -1, 1, 0, 10, {}, {}},
    };
    for (const Case& c : cases) {
        auto axis = axisOver(c.location, c.length);
        axis->setLabelingOrigin(d(c.origin));
        axis->setMajorIntervalLength(d(c.interval));
        axis->setMinorTicksPerInterval(c.minorPerInterval);
        CHTickLocations major, minor;
        axis->generateFixedIntervalMajorTickLocations(&major, &minor);
        EXPECT_EQ(values(major), c.major) << c.origin << " " << c.interval;
        EXPECT_EQ(values(minor), c.minor) << c.origin << " " << c.interval;
    }
    // Decimal steps are exact: 0.1 added three times is 0.3.
    auto axis = axisOver(0, 0.3);
    axis->setMajorIntervalLength(d(0.1));
    axis->setMinorTicksPerInterval(0);
    CHTickLocations major, minor;
    axis->generateFixedIntervalMajorTickLocations(&major, &minor);
    // The last element of the set is the largest tick. Summing 0.1 as doubles would overshoot 0.3
    // slightly and could lose this tick at the end of the range.
    EXPECT_TRUE(CHDecimalEquals(*major.rbegin(), d(0.3)));

    auto bare = make<CHXYAxis>();
    // Both sets still hold the ticks of the call above, so this also shows that a call clears them
    // even when it has nothing to add.
    bare->generateFixedIntervalMajorTickLocations(&major, &minor);
    EXPECT_TRUE(major.empty() && minor.empty()) << "no plot space, no ticks";
}

TEST(TickGeneration, NiceNum) {
    struct Case {
        double x;
        bool round;
        double expected;
    };
    // The number is taken as a digit part times a power of ten, and the digit part becomes 1, 2, 5
    // or 10. With rounding, 0.037 is 3.7 × 0.01 and gives 0.05. Without it the next step up is
    // taken, so 5 stays 5 but 5.1 gives 10. The sign is kept, and 0 is answered directly because
    // it has no power of ten.
    const Case cases[] = {{0.037, true, 0.05}, {-120, true, -100}, {15, true, 20}, {25, true, 20}, {0, true, 0},
                          {7, true, 10},       {1.2, false, 2},    {5, false, 5},   {5.1, false, 10}, {1, false, 1}};
    for (const Case& c : cases) EXPECT_NEAR(niceNum(c.x, c.round), c.expected, 1e-12) << c.x << " " << c.round;
}

TEST(TickGeneration, NiceSteps) {
    struct Case {
        double location, length;
        CHScaleKind scale;
        unsigned preferred, minorPerInterval;
        std::vector<double> major, minor;
    };
    // Here the minor set contains the major positions too, unlike with fixed steps. One minor tick
    // per interval of 20 adds 10, 30 and so on. A logarithmic range that touches zero or below has
    // no logarithm at that end and gives nothing, while 1 to 1000 gets one tick per decade.
    const Case cases[] = {
        {0, 100, CHScaleKind::Linear, 0, 0, {0, 20, 40, 60, 80, 100}, {0, 20, 40, 60, 80, 100}},
        {0, 100, CHScaleKind::Linear, 0, 1, {0, 20, 40, 60, 80, 100}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {0, 7, CHScaleKind::Linear, 1, 0, {0}, {0}},
        {0, 0, CHScaleKind::Linear, 5, 0, {}, {}},
        {-1, 11, CHScaleKind::Logarithmic, 5, 0, {}, {}},
        {0, 100, CHScaleKind::Logarithmic, 5, 0, {}, {}},
        {1, 999, CHScaleKind::Logarithmic, 5, 0, {1, 10, 100, 1000}, {1, 10, 100, 1000}},
        // One preferred tick on a long logarithmic range: a decade a tick, no division by zero.
        {1, 99, CHScaleKind::Logarithmic, 1, 0, {1, 10, 100}, {1, 10, 100}},
    };
    for (const Case& c : cases) {
        auto axis = axisOver(c.location, c.length, c.scale);
        axis->setLabelingPolicy(CHLabelingPolicy::NiceSteps);
        axis->setPreferredNumberOfMajorTicks(c.preferred);
        axis->setMinorTicksPerInterval(c.minorPerInterval);
        CHTickLocations major, minor;
        axis->autoGenerateMajorTickLocations(&major, &minor);
        std::vector<double> gotMajor = values(major), gotMinor = values(minor);
        // The sizes must match before the loop, because it indexes the expected list by the length
        // of the computed one.
        ASSERT_EQ(gotMajor.size(), c.major.size()) << c.location << " " << c.length;
        for (size_t i = 0; i < gotMajor.size(); ++i) EXPECT_NEAR(gotMajor[i], c.major[i], 1e-9);
        ASSERT_EQ(gotMinor.size(), c.minor.size()) << c.location << " " << c.length;
        for (size_t i = 0; i < gotMinor.size(); ++i) EXPECT_NEAR(gotMinor[i], c.minor[i], 1e-9);
    }
}

// A number of ticks n makes n - 1 equal intervals: 4 ticks over 9 units stand 9 / 3 = 3 apart, and
// 2 minor ticks cut each interval into steps of 3 / 3 = 1. A preferred number of 0 still marks
// both ends. The majors are not repeated among the minors.
TEST(TickGeneration, EvenSplit) {
    struct Case {
        double location, length;
        unsigned preferred, minorPerInterval;
        std::vector<double> major, minor;
    };
    const Case cases[] = {
        {10, -10, 3, 0, {0, 5, 10}, {}},
        {0, 10, 0, 0, {0, 10}, {}},
        {0, 10, 2, 1, {0, 10}, {5}},
        {0, 9, 4, 2, {0, 3, 6, 9}, {1, 2, 4, 5, 7, 8}},
        {0, 0, 3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto axis = axisOver(c.location, c.length);
        axis->setPreferredNumberOfMajorTicks(c.preferred);
        axis->setMinorTicksPerInterval(c.minorPerInterval);
        CHTickLocations major, minor;
        axis->generateEqualMajorTickLocations(&major, &minor);
        EXPECT_EQ(values(major), c.major) << c.location << " " << c.length << " " << c.preferred;
        EXPECT_EQ(values(minor), c.minor);
    }
}

TEST(TickGeneration, VisibleRangeNarrowsAndExclusionsFilter) {
    auto axis = axisOver(0, 10);
    axis->setMinorTicksPerInterval(0);
    // The visible range covers 2 to 5 and limits the ticks although the plot space reaches from 0
    // to 10. Both of its ends still get one.
    axis->setVisibleRange(range(2, 3));
    CHTickLocations major, minor;
    axis->generateFixedIntervalMajorTickLocations(&major, &minor);
    EXPECT_EQ(values(major), (std::vector<double>{2, 3, 4, 5}));

    CHTickLocations given{d(0), d(1), d(2)};
    EXPECT_EQ(values(axis->filteredTickLocations(given)), (std::vector<double>{0, 1, 2})) << "no exclusions: the set itself";
    axis->setLabelExclusionRanges({range(0, 1)});
    // An exclusion range is closed: 0 and 1 are its two ends and both go, which leaves only 2.
    EXPECT_EQ(values(axis->filteredTickLocations(given)), std::vector<double>{2}) << "both ends excluded";
}

} // namespace
} // namespace zd
