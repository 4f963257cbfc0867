/*
 * Checks constraints, which place a position between two bounds by an offset from the lower one,
 * an offset from the upper one or a fraction of the way. The tests cover the arithmetic, the
 * refusal of bounds in the wrong order, equality and the archive. The three kinds are made by
 * factories and used through one class, which is also the name they are archived under.
 */
#include "charts/CHConstraints.h"
#include "charts/CHExceptions.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zd {
namespace {

TEST(Constraints, PositionsBetweenBounds) {
    // A lower offset is added to the lower bound and an upper one taken from the upper: 100 - 10 =
    // 90. A relative one gives lower + fraction × distance, and 1.5 may pass the upper bound.
    // Equal bounds are allowed: the fraction then has no distance to act on and gives 40, while
    // fixed offsets still move to 45 and 35.
    struct Case {
        Ref<CHConstraints> constraint;
        double lower, upper, expected;
    } cases[] = {
        {CHConstraints::constraintWithLowerOffset(10), 0, 100, 10},
        {CHConstraints::constraintWithUpperOffset(10), 0, 100, 90},
        {CHConstraints::constraintWithRelativeOffset(0.5), 0, 100, 50},
        {CHConstraints::constraintWithRelativeOffset(1.5), 0, 100, 150},
        {CHConstraints::constraintWithRelativeOffset(0.3), 40, 40, 40},
        {CHConstraints::constraintWithLowerOffset(5), 40, 40, 45},
        {CHConstraints::constraintWithUpperOffset(5), 40, 40, 35},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.constraint->positionForLowerBound(c.lower, c.upper), c.expected);
    // Single precision, as the chart's geometry: 0.1 of the way is 0.1f.
    EXPECT_EQ(CHConstraints::constraintWithRelativeOffset(0.1)->positionForLowerBound(0, 1), double(0.1f));
}

TEST(Constraints, BoundsInTheWrongOrderRaise) {
    auto constraint = CHConstraints::constraintWithRelativeOffset(0.5);
    EXPECT_THROW(constraint->positionForLowerBound(100, 0), CHException);
    // Every ordered comparison with NaN is false, so a plain test for lower > upper would let this
    // pair through.
    EXPECT_THROW(constraint->positionForLowerBound(NAN, 0), CHException);
    EXPECT_THROW(CHConstraints::constraintWithLowerOffset(1)->positionForLowerBound(1, 0), CHException);
}

TEST(Constraints, EqualOnlyForTheSameKindAndValues) {
    auto lower = CHConstraints::constraintWithLowerOffset(3), upper = CHConstraints::constraintWithUpperOffset(3);
    auto relative = CHConstraints::constraintWithRelativeOffset(0.25);
    EXPECT_FALSE(lower->isEqualToConstraint(upper.get()));
    EXPECT_TRUE(lower->isEqualToConstraint(CHConstraints::constraintWithLowerOffset(3).get()));
    EXPECT_TRUE(relative->isEqualToConstraint(CHConstraints::constraintWithRelativeOffset(0.25).get()));
    EXPECT_FALSE(relative->isEqualToConstraint(lower.get()));
    EXPECT_FALSE(lower->isEqualToConstraint(relative.get()));
    auto notANumber = CHConstraints::constraintWithRelativeOffset(NAN);
    // NaN is not equal to itself, so even a copy holding the same offset counts as different.
    EXPECT_FALSE(notANumber->isEqualToConstraint(notANumber->copy().get()));
    EXPECT_TRUE(upper->copy()->isEqualToConstraint(upper.get()));
}

TEST(Constraints, ArchiveUnderThePublicClass) {
    for (auto original : {CHConstraints::constraintWithRelativeOffset(0.75), CHConstraints::constraintWithUpperOffset(12),
                          CHConstraints::constraintWithLowerOffset(-2)}) {
        Value archive = NSKeyedArchiver::archivedValueWithRootObject(original);
        // The archive must not show which kind it holds by its class name; decoding tells the
        // kinds apart by the keys present.
        EXPECT_EQ(archive["$objects"].at(0)["$class"].string(), "CHConstraints");
        std::string error;
        auto decoded = cast<CHConstraints>(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
        ASSERT_TRUE(decoded) << error;
        EXPECT_TRUE(decoded->isEqualToConstraint(original.get()));
    }
    // With neither kind's keys: the abstract constraint, whose position is NaN.
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(make<CHConstraints>());
    auto abstract = cast<CHConstraints>(NSKeyedUnarchiver::unarchiveObjectWithValue(archive));
    ASSERT_TRUE(abstract);
    EXPECT_TRUE(std::isnan(abstract->positionForLowerBound(0, 1)));
}

} // namespace
} // namespace zd
