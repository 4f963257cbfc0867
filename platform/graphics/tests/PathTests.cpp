// Path building, walking and geometry.
#include "platform/graphics/CGPath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zd;

namespace {

// Each coordinate is checked on its own and without stopping the test, so one failure still
// reports the other; the default tolerance only absorbs floating-point rounding.
void expectPoint(CGPoint actual, CGPoint expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(CGPath, ElementsWalkInOrderWithTheirPoints) {
    CGPath path;
    path.moveToPoint(1, 2);
    path.addLineToPoint(3, 4);
    path.addCurveToPoint(5, 6, 7, 8, 9, 10);
    path.closeSubpath();
    ASSERT_EQ(path.elements().size(), 4u);
    EXPECT_EQ(path.elements()[0].type, CGPathElementType::MoveToPoint);
    EXPECT_EQ(path.elements()[2].type, CGPathElementType::AddCurveToPoint);
    // Two control points and the end point, from the six numbers passed; closing carries no point
    // of its own.
    EXPECT_EQ(path.elements()[2].pointCount(), 3);
    EXPECT_EQ(path.elements()[3].pointCount(), 0);
    expectPoint(path.currentPoint(), {1, 2});  // a closed subpath ends at its start

    CGPath copy;
    copy.addPath(path);
    EXPECT_EQ(copy, path);
    // Equality covers the elements, so one more line is enough to tell the copy from its source.
    copy.addLineToPoint(0, 0);
    EXPECT_NE(copy, path);
}

TEST(CGPath, ArcsRunByTheClockwiseFlag) {
    // A quarter from angle 0 to π/2: growing angles go through (r/√2, r/√2).
    for (bool clockwise : {false, true}) {
        CGPath path;
        path.addArc(0, 0, 10, 0, M_PI / 2, clockwise);
        expectPoint(path.elements().front().points[0], {10, 0});
        expectPoint(path.currentPoint(), {0, 10});
        // The short way is one curve piece, the long way (three quarters) three.
        size_t curves = path.elements().size() - 1;
        // The count leaves out the first element, which holds the arc's start. With the flag set
        // the angle falls from 0 to -3π/2, the same end point reached through three quarters.
        EXPECT_EQ(curves, clockwise ? 3u : 1u);
        CGRect box = path.pathBoundingBox();
        // The long way passes (-10, 0) and (0, -10); the short way stays where x and y are both at
        // least 0.
        EXPECT_NEAR(CGRectGetMinX(box), clockwise ? -10 : 0, 1e-6);
        EXPECT_NEAR(CGRectGetMinY(box), clockwise ? -10 : 0, 1e-6);
    }
}

TEST(CGPath, TangentArcTouchesBothLines) {
    CGPath path;
    path.moveToPoint(0, 0);
    // The lines meet at a right angle in (10, 0), so the arc touches each one radius from the
    // corner: 4 back along the first gives (6, 0), 4 along the second gives (10, 4).
    path.addArcToPoint(10, 0, 10, 10, 4);
    // A line to where the arc meets the first line, then the arc to the second.
    ASSERT_GE(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[1].type, CGPathElementType::AddLineToPoint);
    expectPoint(path.elements()[1].points[0], {6, 0});
    expectPoint(path.currentPoint(), {10, 4});
    // Parallel lines and a zero radius degrade to a line to the corner.
    CGPath straight;
    straight.moveToPoint(0, 0);
    straight.addArcToPoint(5, 0, 10, 0, 3);
    straight.addArcToPoint(5, 5, 0, 0, 0);
    ASSERT_EQ(straight.elements().size(), 3u);
    expectPoint(straight.currentPoint(), {5, 5});
}

TEST(CGPath, BoundingBoxesAndRectangles) {
    CGPath path;
    path.addEllipseInRect(CGRectMake(10, 20, 40, 20));
    CGRect tight = path.pathBoundingBox();
    EXPECT_NEAR(tight.origin.x, 10, 1e-6);
    EXPECT_NEAR(tight.origin.y, 20, 1e-6);
    EXPECT_NEAR(tight.size.width, 40, 1e-6);
    EXPECT_NEAR(tight.size.height, 20, 1e-6);
    // The point is the ellipse's leftmost, right on the box's edge, so the box is grown a little
    // to keep rounding from leaving it out.
    EXPECT_TRUE(CGRectContainsPoint(CGRectInset(path.boundingBox(), -1e-6, -1e-6), {10, 30}));
    EXPECT_TRUE(CGRectIsNull(CGPath().boundingBox()));

    CGRect rect;
    CGPath r;
    // A width of -4 from x = 5 covers 1 to 5, hence the origin 1 and width 4 expected back.
    r.addRect(CGRectMake(5, 5, -4, 10));  // standardised
    ASSERT_TRUE(r.isRect(&rect));
    EXPECT_EQ(rect, CGRectMake(1, 5, 4, 10));
    EXPECT_FALSE(path.isRect(nullptr));
}

TEST(CGPath, ContainsPointByRule) {
    CGPath ring;
    ring.addRect(CGRectMake(0, 0, 30, 30));
    ring.addRect(CGRectMake(10, 10, 10, 10));
    // The flag picks the even-odd rule. Both rectangles run the same way, so (15, 15) has winding
    // number 2: inside when nonzero counts, outside when even does.
    EXPECT_TRUE(ring.containsPoint({15, 15}, false));
    EXPECT_FALSE(ring.containsPoint({15, 15}, true));
    EXPECT_TRUE(ring.containsPoint({5, 5}, true));
    EXPECT_FALSE(ring.containsPoint({35, 5}, false));

    CGPath circle;
    circle.addEllipseInRect(CGRectMake(0, 0, 20, 20));
    EXPECT_TRUE(circle.containsPoint({10, 10}, false));
    // Inside the circle's bounding box but about 12.7 from its centre, past the radius of 10.
    EXPECT_FALSE(circle.containsPoint({1, 1}, false));
    const CGAffineTransform shift = CGAffineTransformMakeTranslation(100, 0);
    // The transform moves the path, not the point: the centre goes from (10, 10) to (110, 10).
    EXPECT_TRUE(circle.containsPoint({110, 10}, false, &shift));
}

TEST(CGPath, TransformsApplyToEveryPoint) {
    CGPath path;
    const CGAffineTransform scale = CGAffineTransformMakeScale(2, 3);
    path.addRect(CGRectMake(1, 1, 2, 2), &scale);
    EXPECT_EQ(path.pathBoundingBox(), CGRectMake(2, 3, 4, 6));
    CGPath moved = path.copyByTransformingPath(CGAffineTransformMakeTranslation(-2, -3));
    EXPECT_EQ(moved.pathBoundingBox(), CGRectMake(0, 0, 4, 6));
    // Rounded rectangle corners clamp to half the sides.
    CGPath rounded;
    // Radii of 30 become 10 and 5, which leaves an ellipse centred on (10, 5), with (0.5, 0.5)
    // outside its curve.
    rounded.addRoundedRect(CGRectMake(0, 0, 20, 10), 30, 30);
    EXPECT_TRUE(rounded.containsPoint({10, 5}, false));
    EXPECT_FALSE(rounded.containsPoint({0.5, 0.5}, false));
}
