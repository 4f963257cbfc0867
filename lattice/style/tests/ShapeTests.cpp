// Shape outlines are checked through the path they leave in the context:
// which points it holds, and its bounds.
#include "lattice/style/LTRoundedArrowShapes.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTSpeechBubbleShape.h"
#include "lattice/style/tests/Canvas.h"

#include "platform/graphics/CGPath.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// A point in canvas coordinates, not relative to the rectangle under test, and whether the filled
// outline should hold it.
struct Probe {
    CGFloat x, y;
    bool inside;
};

// The canvas has to exist before addToPath, which is handed no context and adds to the current
// one. It reaches 20 points past the rectangle's far corner, so the whole outline fits even when
// the rectangle does not start at the origin.
void expectOutline(LTShape& shape, CGRect rect, std::initializer_list<Probe> probes) {
    Canvas canvas(rect.origin.x + rect.size.width + 20, rect.origin.y + rect.size.height + 20);
    shape.addToPath(rect);
    for (const Probe& p : probes)
        EXPECT_EQ(canvas->pathContainsPoint(CGPointMake(p.x, p.y), CGPathDrawingMode::Fill), p.inside)
            << "(" << p.x << "," << p.y << ")";
}

} // namespace

// With the left circle centred at (25, 25), the probe (12, 12) lies about 18 away and falls
// outside radius 15, while (25, 11) lies 14 away and falls inside.
TEST(Shapes, RoundedRectangleOfHalfHeightIsAPill) {
    auto pill = LTRoundedRectangleShape::shapeWithRadius(ltkRounded);
    // Corner radius 15 on a 30-high rectangle, however wide: the ends are half circles.
    expectOutline(*pill, CGRectMake(10, 10, 200, 30),
                  {{12, 12, false}, {25, 11, true}, {208, 12, false}, {195, 11, true}, {11, 25, true}, {110, 25, true},
                   {25, 39, true}, {12, 38, false}});
    // Only the second radius is set, and it belongs to the top right corner. The probe (39.5, 0.5)
    // is about 13 from that corner's centre at (30, 10), beyond the radius of 10; the other
    // corners stay square.
    auto square = LTRoundedRectangleShape::shapeWithTopLeft(0, 10, 0, 0);
    expectOutline(*square, CGRectMake(0, 0, 40, 40), {{0.5, 0.5, true}, {39.5, 0.5, false}, {39.5, 39.5, true}});
}

TEST(Shapes, ArrowsPointAndKeepContentClearOfThePoint) {
    auto left = LTRoundedLeftArrowShape::shapeWithRadius(ltkRounded);
    // 30 high: the point reaches in floor(30 / 2.8) = 10; content keeps round(10 / 2) = 5 clear.
    EXPECT_EQ(left->insetsForSize(CGSizeMake(80, 30)), UIEdgeInsetsMake(0, 5, 0, 0));
    // The tip is at half height on the left edge, so (1, 15) is inside while the points above and
    // below it near the same edge are not.
    expectOutline(*left, CGRectMake(0, 0, 80, 30), {{1, 15, true}, {2, 2, false}, {2, 28, false}, {40, 15, true}});

    auto right = LTRoundedRightArrowShape::shapeWithRadius(4);
    // The room kept clear is on the right this time, the side the point is on.
    EXPECT_EQ(right->insetsForSize(CGSizeMake(80, 30)), UIEdgeInsetsMake(0, 0, 0, 4));
    expectOutline(*right, CGRectMake(0, 0, 80, 30), {{79, 15, true}, {78, 2, false}, {1, 15, true}, {0.2, 0.2, false}});

    Canvas canvas(100, 50);
    right->addInverseToPath(CGRectMake(0, 0, 80, 30));
    EXPECT_TRUE(canvas->isPathEmpty()) << "the right arrow has no inverse outline";
}

// A point takes room from the body only when its angle faces out of the side its location names;
// otherwise the body is the whole rectangle.
TEST(Shapes, SpeechBubbleBodyGivesRoomForThePoint) {
    struct Case {
        CGFloat location, angle;
        CGRect body;
    };
    // The origin is off zero on purpose: the expected bodies are measured from the rectangle's own
    // corner, so the 7s must not appear in them.
    const CGRect rect = CGRectMake(7, 7, 100, 40);
    // With a point of 10 by 6, the top case moves the body down 6 and leaves 40 - 6 = 34 of
    // height; the left case moves it right 10 and leaves 90 of width. On the right and bottom the
    // body shrinks without moving. A location of 400 names no side.
    const Case cases[] = {
        {90, 90, CGRectMake(0, 6, 100, 34)},  // top, facing up
        {0, 0, CGRectMake(10, 0, 90, 40)},    // left side
        {180, 180, CGRectMake(0, 0, 90, 40)}, // right side
        {270, 270, CGRectMake(0, 0, 100, 34)}, // bottom, facing down
        {90, 270, CGRectMake(0, 0, 100, 40)}, // facing away from its side: no room
        {400, 90, CGRectMake(0, 0, 100, 40)},
    };
    for (const Case& c : cases) {
        auto bubble = LTSpeechBubbleShape::shapeWithRadius(5, c.location, c.angle, CGSizeMake(10, 6));
        EXPECT_EQ(bubble->subtractPointFromRect(rect), c.body) << c.location << "/" << c.angle;
    }
}

TEST(Shapes, SpeechBubbleDrawsItsPointOnTopAndBottomOnly) {
    auto top = LTSpeechBubbleShape::shapeWithRadius(5, 90, 90, CGSizeMake(10, 6));
    // The tip sits at (50, 0) of the whole rectangle, above the body that starts at y = 6.
    expectOutline(*top, CGRectMake(0, 0, 100, 40), {{50, 1, true}, {40, 3, false}, {60, 3, false}, {50, 20, true}});
    {
        // The probe at y = 1 cannot show that the tip reaches the very edge; the top of the path's
        // bounds can.
        Canvas canvas(120, 60);
        top->addToPath(CGRectMake(0, 0, 100, 40));
        EXPECT_NEAR(canvas->getPathBoundingBox().origin.y, 0, 1e-6);
    }
    // The mirror image: the body ends at y = 34 and the tip reaches down to 40, so (50, 39) is
    // inside and (40, 37) is beside the point.
    auto bottom = LTSpeechBubbleShape::shapeWithRadius(5, 270, 270, CGSizeMake(10, 6));
    expectOutline(*bottom, CGRectMake(0, 0, 100, 40), {{50, 39, true}, {40, 37, false}, {50, 10, true}});

    auto side = LTSpeechBubbleShape::shapeWithRadius(5, 0, 0, CGSizeMake(10, 6));
    Canvas canvas(120, 60);
    side->addToPath(CGRectMake(0, 0, 100, 40));
    const CGRect box = canvas->getPathBoundingBox();
    EXPECT_NEAR(box.origin.x, 10, 1e-6) << "the body moves right by the point's width";
    EXPECT_NEAR(box.size.width, 90, 1e-6) << "and no point shows";
}

TEST(Shapes, RectangleEdgesIgnoreTheLight) {
    // Adds the edges in turn around the rectangle, so that each starts where the one before ended.
    // The restoreGState pairs with openPath, and the path is copied before it.
    auto edges = [](int light) {
        Canvas canvas(60, 60);
        const CGRect r = CGRectMake(5, 5, 50, 30);
        LTShape& shape = *LTRectangleShape::shape();
        shape.openPath(r);
        shape.addTopEdgeToPath(r, light);
        shape.addRightEdgeToPath(r, light);
        shape.addBottomEdgeToPath(r, light);
        shape.addLeftEdgeToPath(r, light);
        CGPath path = canvas->copyPath();
        canvas->restoreGState();
        return path;
    };
    EXPECT_EQ(edges(0), edges(125));
    EXPECT_EQ(edges(0).boundingBox(), CGRectMake(0, 0, 50, 30)); // relative to the corner
    // Two calls answer the same object, so a plain rectangle can be recognised by comparing
    // references.
    EXPECT_EQ(LTRectangleShape::shape(), LTRectangleShape::shape());
}

TEST(Shapes, RoundedTopLeftCornerMovesWithTheLight) {
    // Adds the top edge alone, so the left side of the bounds tells where that edge starts: 0 if
    // it takes in the corner of radius 10, 10 if it begins after it.
    auto topEdge = [](int light) {
        Canvas canvas(60, 60);
        const CGRect r = CGRectMake(0, 0, 50, 30);
        auto shape = LTRoundedRectangleShape::shapeWithRadius(10);
        shape->openPath(r);
        shape->addTopEdgeToPath(r, light);
        CGRect box = canvas->getPathBoundingBox();
        canvas->restoreGState();
        return box;
    };
    // Lit from the upper right the top edge leaves the corner to the left edge.
    EXPECT_NEAR(topEdge(45).origin.x, 10, 1e-6);
    EXPECT_NEAR(topEdge(125).origin.x, 0, 1e-6);
    EXPECT_NEAR(topEdge(-10).origin.x, 0, 1e-6) << "a negative direction is not from the upper right";
}
