/*
 * Checks the helpers that snap points and rectangles to pixels, build rounded rectangle paths and
 * turn geometry and colours into other forms. The snapping tests need a context, since the result
 * depends on its transform, so context builds one whose transform is a plain scale. Expected
 * values are worked out by hand.
 */
#include "charts/CHUtilities.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Cancelling the starting transform first leaves the identity, so after the scaling a user space
// coordinate times scale is the device coordinate, with no flip or offset.
Ref<CGContext> context(CGFloat scale) {
    auto c = CGContext::createBitmap(100, 100);
    // The bitmap starts y-up from the bottom; a plain transform is easier to read.
    c->concatCTM(CGAffineTransformInvert(c->getCTM()));
    c->scaleCTM(scale, scale);
    return c;
}

TEST(Geometry, AlignsPointsToPixelCentres) {
    // The results match rounding in device space, halves away from zero, then adding half a pixel.
    // At scale 2, 1.3 becomes 2.6, then 3, then 3.5, which is 1.75 back in user space; at scale 1,
    // -2.5 goes to -3 and back to -2.5.
    struct Case {
        CGFloat scale;
        CGPoint in, out;
    } cases[] = {
        {1, {10.2, 3.5}, {10.5, 4.5}},
        {1, {-2.5, 0.0}, {-2.5, 0.5}},
        {2, {1.3, 1.3}, {1.75, 1.75}},
    };
    for (const Case& c : cases) {
        auto ctx = context(c.scale);
        CGPoint aligned = CHAlignPointToUserSpace(*ctx, c.in);
        EXPECT_DOUBLE_EQ(aligned.x, c.out.x) << CHStringFromPoint(c.in);
        EXPECT_DOUBLE_EQ(aligned.y, c.out.y) << CHStringFromPoint(c.in);
    }
}

TEST(Geometry, AlignsRectangles) {
    auto ctx = context(1);
    // The size is rounded by itself, 10.4 to 10 and 10.6 to 11. Rounding the far edge instead,
    // 10.7 to 11, would have made the width 11.
    CGRect aligned = CHAlignRectToUserSpace(*ctx, CGRectMake(0.3, 0.7, 10.4, 10.6));
    EXPECT_EQ(CHStringFromRect(aligned), "{{0.5, 1.5}, {10, 11}}");
}

TEST(Geometry, RoundedRectStartsAtTheMiddleOfTheLeftEdge) {
    CGPath square = CreateRoundedRectPath(CGRectMake(0, 0, 10, 20), 0);
    ASSERT_FALSE(square.elements().empty());
    EXPECT_EQ(square.elements().front().type, CGPathElementType::MoveToPoint);
    EXPECT_EQ(square.elements().front().points[0], CGPointMake(0, 10));
    EXPECT_EQ(square.elements().back().type, CGPathElementType::CloseSubpath);
    EXPECT_EQ(square.boundingBox(), CGRectMake(0, 0, 10, 20));
    for (const auto& e : square.elements()) EXPECT_NE(e.type, CGPathElementType::AddCurveToPoint);

    // A radius of 5 is half the width, so the short ends become half circles. The point (0.5, 0.5)
    // is about 6.4 from the corner's centre at (5, 5), hence outside.
    CGPath rounded = CreateRoundedRectPath(CGRectMake(0, 0, 10, 20), 5);
    int curves = 0;
    for (const auto& e : rounded.elements()) curves += e.type == CGPathElementType::AddCurveToPoint;
    EXPECT_GE(curves, 4);
    EXPECT_EQ(rounded.pathBoundingBox(), CGRectMake(0, 0, 10, 20));
    EXPECT_FALSE(rounded.containsPoint(CGPointMake(0.5, 0.5), false));
    EXPECT_TRUE(rounded.containsPoint(CGPointMake(5, 10), false));
}

TEST(Geometry, TextFormsAndSmallHelpers) {
    EXPECT_EQ(CHStringFromPoint(CGPointMake(1.5, 2.0)), "{1.5, 2}");
    // Whole numbers lose their decimals, and a negative height is printed as given, not
    // normalised.
    EXPECT_EQ(CHStringFromRect(CGRectMake(1, 2.25, 3, -4)), "{{1, 2.25}, {3, -4}}");
    EXPECT_EQ(CHOrthogonalCoordinate(CHPlotCoordinate::Y), CHPlotCoordinate::X);
    EXPECT_EQ(CHOrthogonalCoordinate(CHPlotCoordinate::X), CHPlotCoordinate::Y);
    // A grey has one colour component, which is repeated for red, green and blue.
    EXPECT_EQ(CHRGBAColorFromCGColor(CGColor::gray(0.5, 1.0)), (CHRGBAColor{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(CHRGBAColorFromCGColor(CGColor::rgb(0.1, 0.2, 0.3, 0.4)), (CHRGBAColor{0.1, 0.2, 0.3, 0.4}));
}

} // namespace
} // namespace zd
