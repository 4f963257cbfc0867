/*
 * Checks plot ranges, each a location plus a signed length, where a negative length runs
 * downwards. A range answers in decimals and in doubles, so expectRange compares both and catches
 * one that was not updated with the other. The tests cover limits and containment, then the
 * operations that change a range in place (union, intersection, expansion and shifting), and
 * finally setters, comparison by number kind, equality and description.
 */
#include "charts/CHPlotRange.h"
#include "charts/CHExceptions.h"
#include "charts/CHUtilities.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

NSDecimal D(double v) { return CHDecimalFromDouble(v); }

Ref<CHPlotRange> R(double location, double length) { return CHPlotRange::plotRangeWithLocation(D(location), D(length)); }

void expectRange(const Ref<CHPlotRange>& range, double location, double length) {
    EXPECT_DOUBLE_EQ(range->locationDouble(), location);
    EXPECT_DOUBLE_EQ(range->lengthDouble(), length);
    // The decimals are compared by value, and the text is printed on failure.
    EXPECT_TRUE(CHDecimalEquals(range->location(), D(location))) << NSDecimalString(range->location());
    EXPECT_TRUE(CHDecimalEquals(range->length(), D(length))) << NSDecimalString(range->length());
}

TEST(PlotRange, NegativeLengthRunsDownFromTheLocation) {
    // The range covers 2 to 5: the end is 5 - 3 = 2, which is also the lower limit, while the
    // location is the upper one.
    auto range = R(5, -3);
    EXPECT_TRUE(CHDecimalEquals(range->minLimit(), D(2)));
    EXPECT_TRUE(CHDecimalEquals(range->maxLimit(), D(5)));
    EXPECT_TRUE(CHDecimalEquals(range->end(), D(2)));
    EXPECT_TRUE(CHDecimalEquals(range->midPoint(), D(3.5)));
    EXPECT_DOUBLE_EQ(range->minLimitDouble(), 2);
    EXPECT_DOUBLE_EQ(range->maxLimitDouble(), 5);
    EXPECT_DOUBLE_EQ(range->midPointDouble(), 3.5);
    // Both limits count as inside.
    for (double inside : {2.0, 3.0, 5.0}) {
        EXPECT_TRUE(range->contains(D(inside))) << inside;
        EXPECT_TRUE(range->containsDouble(inside)) << inside;
    }
    EXPECT_FALSE(range->contains(D(1)));
    EXPECT_FALSE(range->containsDouble(1));
    // NaN is never inside, since it fails every ordered comparison.
    EXPECT_FALSE(range->containsDouble(NAN));
}

TEST(PlotRange, EmptyRangeHoldsOnlyItsLocation) {
    auto range = R(4, 0);
    // With a length of 0 both limits are 4, so just that value is inside.
    EXPECT_EQ(range->compareToDouble(4), CHRangePosition::Inside);
    EXPECT_EQ(range->compareToDouble(3.9), CHRangePosition::Below);
    EXPECT_EQ(range->compareToDouble(4.1), CHRangePosition::Above);
    EXPECT_EQ(range->compareToDecimal(D(4)), CHRangePosition::Inside);
    EXPECT_EQ(range->compareToDecimal(D(3)), CHRangePosition::Below);
}

TEST(PlotRange, SetOperationsKeepTheReceiversDirection) {
    // The result covers the same values whatever the direction, but it is written in the
    // receiver's. For the reversed union, 0 to 10 joined with 5 to 25 covers 0 to 25, stored as
    // location 25 and length -25.
    struct Case {
        const char* name;
        double a[2], b[2], expected[2];
        void (CHPlotRange::*operation)(const CHPlotRange*);
    } cases[] = {
        {"union", {0, 10}, {-5, 3}, {-5, 15}, &CHPlotRange::unionPlotRange},
        {"union reversed", {10, -10}, {5, 20}, {25, -25}, &CHPlotRange::unionPlotRange},
        {"intersection", {0, 10}, {5, 10}, {5, 5}, &CHPlotRange::intersectionPlotRange},
        {"intersection reversed", {10, -10}, {5, 10}, {10, -5}, &CHPlotRange::intersectionPlotRange},
        {"disjoint keeps the location", {0, 1}, {5, 1}, {0, 0}, &CHPlotRange::intersectionPlotRange},
        {"touching meets in a point", {0, 5}, {5, 5}, {5, 0}, &CHPlotRange::intersectionPlotRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = R(c.a[0], c.a[1]);
        (range.get()->*c.operation)(R(c.b[0], c.b[1]).get());
        expectRange(range, c.expected[0], c.expected[1]);
        (range.get()->*c.operation)(nullptr);
        // A null argument leaves the receiver as the first call left it.
        expectRange(range, c.expected[0], c.expected[1]);
    }
}

TEST(PlotRange, ExpandsAboutTheMidpoint) {
    auto doubled = R(0, 10);
    // The midpoint 5 stays fixed while the length doubles to 20, so the location moves to 5 - 10 =
    // -5.
    doubled->expandRangeByFactor(D(2));
    expectRange(doubled, -5, 20);
    auto halved = R(0, 10);
    halved->expandRangeByFactor(D(0.5));
    expectRange(halved, 2.5, 5);
    auto reversed = R(0, 10);
    reversed->expandRangeByFactor(D(-1));
    // A negative factor turns the range around: the same values, now running from 10 down to 0.
    expectRange(reversed, 10, -10);
}

TEST(PlotRange, ShiftsOntoTheNearerLimit) {
    // Only the chosen point is brought within the bounds, and the length is kept. Location 20
    // moves to 10, so that range still reaches 15. With end set, 8 + 5 = 13 is pulled back to 10,
    // which puts the location at 5.
    struct Case {
        double range[2], expected[2];
        bool end;
    } cases[] = {
        {{20, 5}, {10, 5}, false},
        {{-3, 5}, {0, 5}, false},
        {{4, 5}, {4, 5}, false},
        {{8, 5}, {5, 5}, true},
        {{-8, 5}, {-5, 5}, true},
    };
    auto bounds = R(0, 10);
    for (const Case& c : cases) {
        auto range = R(c.range[0], c.range[1]);
        if (c.end)
            range->shiftEndToFitInRange(bounds.get());
        else
            range->shiftLocationToFitInRange(bounds.get());
        expectRange(range, c.expected[0], c.expected[1]);
    }
    try {
        // Unlike union and intersection, shifting raises on a null range.
        R(0, 1)->shiftLocationToFitInRange(nullptr);
        FAIL() << "no exception";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: otherRange");
    }
}

TEST(PlotRange, SettersSkipEqualValues) {
    auto range = R(1.5, 2);
    // Equal decimals with other spellings leave the stored copy alone.
    range->setLocation(*NSDecimalFromString("1.50"));
    EXPECT_EQ(NSDecimalString(range->location()), "1.5");
    // A value that differs is stored, and the double form follows it.
    range->setLength(*NSDecimalFromString("0.1"));
    EXPECT_DOUBLE_EQ(range->lengthDouble(), 0.1);
}

TEST(PlotRange, ComparesNumbersByTheirKind) {
    // A location just above the end in decimals but equal to it as a double.
    auto range = CHPlotRange::plotRangeWithLocation(*NSDecimalFromString("0"),
                                                    *NSDecimalFromString("0.10000000000000000001"));
    // This lies between the end and the next coarser decimal step, so decimals tell it apart from
    // the end. As a double, both round to the same value as 0.1, which is why the next check gives
    // Inside.
    Value decimal = Value::decimal("0.100000000000000000015");
    EXPECT_EQ(range->compareToNumber(decimal), CHRangePosition::Above);
    EXPECT_EQ(range->compareToNumber(Value(0.100000000000000000015)), CHRangePosition::Inside);
    EXPECT_EQ(range->compareToNumber(Value(-1)), CHRangePosition::Below);
}

TEST(PlotRange, EqualityAndDescription) {
    EXPECT_TRUE(R(0, 10)->isEqualToRange(R(0, 10).get()));
    // Both cover 0 to 10, but equality compares location and length, so direction matters.
    EXPECT_FALSE(R(0, 10)->isEqualToRange(R(10, -10).get()));
    EXPECT_FALSE(R(0, 10)->isEqualToRange(nullptr));
    std::string text = R(1.5, 2)->description(",");
    // The argument is the decimal separator, so 1.5 prints as "1,5".
    EXPECT_NE(text.find("{1,5, 2}>"), std::string::npos) << text;
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // check.
    EXPECT_EQ(text.rfind("<<CHPlotRange: ", 0), 0u) << text;
    auto copy = R(1.5, 2)->copy();
    expectRange(copy, 1.5, 2);
}

} // namespace
} // namespace zd
