/*
 * Checks how a gradient stores its stops, mixes colours between them, lays itself out in a
 * rectangle and survives copying and archiving. Two readings of a colour run through the tests:
 * evaluate gives premultiplied components, while newColorAtPosition gives straight ones, as a
 * CGColor. The helpers compare component by component with a small tolerance. Some calls change
 * the gradient in place, such as addElement and setAngle; others, such as
 * removeColorStopAtPosition, return a new one and leave the receiver as it was.
 */
#include "charts/CHColor.h"
#include "charts/CHExceptions.h"
#include "charts/CHGradient.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zd {
namespace {

using RGBA = std::array<CGFloat, 4>;

void expectNear(const RGBA& actual, const RGBA& expected, const char* what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-6) << what << " component " << k;
}

// Reads four components, so it needs an RGB colour with alpha; a grey would have too few.
RGBA straight(const CGColor& c) { return {c.components()[0], c.components()[1], c.components()[2], c.components()[3]}; }

// Dereferences each element unchecked, which holds as long as the index stays below elementCount.
std::vector<CGFloat> positions(const CHGradient& g) {
    std::vector<CGFloat> out;
    for (size_t i = 0; i < g.elementCount(); ++i) out.push_back(g.elementAtIndex(i)->position);
    return out;
}

TEST(Gradient, StopsKeepTheirOrder) {
    // The stops are added as 1, 0, 0.5, so sorted positions show that addElement inserts by
    // position and doesn't append.
    auto g = make<CHGradient>();
    g->addElement({{1, 0, 0, 1}, 1});
    g->addElement({{0, 1, 0, 1}, 0});
    g->addElement({{0, 0, 1, 1}, 0.5});
    EXPECT_EQ(positions(*g), (std::vector<CGFloat>{0, 0.5, 1}));
    // A stop at a position already taken goes behind the one that is there. The order is now
    // green, blue, white, red, with blue and white both at 0.5.
    g->addElement({{1, 1, 1, 1}, 0.5});
    EXPECT_EQ(g->elementAtIndex(2)->color, (CHRGBAColor{1, 1, 1, 1}));
    // The colour jumps at the shared position: just past it the new stop leads.
    expectNear(g->evaluate(0.5), {0, 0, 1, 1}, "at the jump");
    // The fraction past the jump is so small that the drift from white towards red stays within
    // the tolerance of 1e-6.
    expectNear(g->evaluate(0.5000001), {1, 1, 1, 1}, "past the jump");

    // Of two stops at one position the first is taken out: blue goes and white stays. The result
    // is a new gradient, and g still has its four stops.
    auto removed = g->removeColorStopAtPosition(0.5);
    EXPECT_EQ(removed->elementCount(), 3u);
    EXPECT_EQ(removed->elementAtIndex(1)->color, (CHRGBAColor{1, 1, 1, 1}));
    EXPECT_EQ(g->elementCount(), 4u);
    try {
        // With four stops the last valid index is 3, so 4 is the nearest one that must raise.
        g->removeColorStopAtIndex(4);
        FAIL();
    } catch (const CHException& e) {
        EXPECT_EQ(e.name(), NSRangeException);
        EXPECT_EQ(e.reason(), "-[CHGradient removeColorStopAtIndex:]: index (4) beyond bounds");
    }
    // A position must match a stop; 0.25 lies between two and raises instead of taking a
    // neighbour.
    EXPECT_THROW(g->removeColorStopAtPosition(0.25), CHException);
    EXPECT_THROW(g->newColorStopAtIndex(9), CHException);
    EXPECT_EQ(g->elementCount(), 4u);
    // Unlike the calls above, this one doesn't raise for a bad index. It answers an element whose
    // position is NaN, which needs isnan because NaN doesn't equal itself.
    EXPECT_TRUE(std::isnan(g->removeElementAtIndex(99).position));
}

TEST(Gradient, ColoursAtPositions) {
    auto redToClearBlue = CHGradient::gradientWithBeginningColor(CHColor::redColor(), CHColor::colorWithComponentRed(0, 0, 1, 0));
    // Straight components are mixed first, to (0.5, 0, 0.5) with alpha 0.5, and then multiplied by
    // alpha, which gives 0.25. Premultiplying the ends first would have lost the blue.
    expectNear(redToClearBlue->evaluate(0.5), {0.25, 0, 0.25, 0.5}, "premultiplied");
    // The same colour divided by its alpha again: 0.25 / 0.5 = 0.5.
    expectNear(straight(redToClearBlue->newColorAtPosition(0.5)), {0.5, 0, 0.5, 0.5}, "straight");
    // Positions outside 0 to 1 are accepted and take the colour of the nearest end.
    expectNear(straight(redToClearBlue->newColorAtPosition(-3)), {1, 0, 0, 1}, "before the first stop");
    // Fully transparent: premultiplying lost the colour, and it stays lost.
    expectNear(straight(redToClearBlue->newColorAtPosition(7)), {0, 0, 0, 0}, "after the last stop");

    // Without stops the gradient is opaque white, and with a single stop it has that colour at
    // both sides of it.
    expectNear(make<CHGradient>()->evaluate(0.3), {1, 1, 1, 1}, "no stops");
    auto one = make<CHGradient>();
    one->addElement({{0.2, 0.4, 0.6, 1}, 0.3});
    expectNear(one->evaluate(0.9), {0.2, 0.4, 0.6, 1}, "one stop");

    auto redToBlue = CHGradient::gradientWithBeginningColor(CHColor::redColor(), CHColor::blueColor());
    // Chromatic blending moves through the hues: halfway from red at 0° to blue at 240° is 120°,
    // green. The inverse mode goes the other way round, through 300°, magenta.
    expectNear(redToBlue->gradientWithBlendingMode(CHChromaticBlendingMode)->evaluate(0.5), {0, 1, 0, 1}, "chromatic");
    expectNear(redToBlue->gradientWithBlendingMode(CHInverseChromaticBlendingMode)->evaluate(0.5), {1, 0, 1, 1},
               "inverse chromatic");
    auto whiteToRed = CHGradient::gradientWithBeginningColor(CHColor::whiteColor(), CHColor::redColor())
                          ->gradientWithBlendingMode(CHChromaticBlendingMode);
    // White has no hue to start from. With red's hue for the whole way just the saturation
    // changes, and half saturation is (1, 0.5, 0.5).
    expectNear(whiteToRed->evaluate(0.5), {1, 0.5, 0.5, 1}, "grey takes the other hue");
    // A blending mode the gradient does not know blends linearly.
    expectNear(redToBlue->gradientWithBlendingMode(7)->evaluate(0.5), {0.5, 0, 0.5, 1}, "unknown mode");
    // The colour at the red end is unchanged; its alpha alone becomes 0.5.
    expectNear(straight(redToBlue->gradientWithAlphaComponent(0.5)->newColorAtPosition(0)), {1, 0, 0, 0.5}, "alpha");

    auto spectrum = CHGradient::hydrogenSpectrumGradient();
    EXPECT_EQ(spectrum->elementCount(), 12u);
    EXPECT_EQ(spectrum->blendingMode(), CHChromaticBlendingMode);
    // The middle of the spectrum lies between lines and is practically black.
    EXPECT_LT(spectrum->evaluate(0.5)[0] + spectrum->evaluate(0.5)[1] + spectrum->evaluate(0.5)[2], 0.01);
}

TEST(Gradient, AxialAndRadialGeometry) {
    auto g = CHGradient::unifiedNormalGradient();
    struct Case {
        CGFloat angle;
        CGRect rect;
        CGPoint start, end;
    } cases[] = {
        {0, CGRectMake(0, 0, 100, 50), {0, 0}, {100, 0}},
        {90, CGRectMake(0, 0, 100, 100), {0, 0}, {0, 100}},
        {45, CGRectMake(0, 0, 100, 100), {0, 0}, {100, 100}},
        {180, CGRectMake(0, 0, 100, 50), {100, 25}, {0, 25}},
        {-90, CGRectMake(10, 10, 20, 40), {20, 50}, {20, 10}},
    };
    for (const Case& c : cases) {
        // The same gradient serves all the cases, so the angle has to be set before each axis is
        // asked for. At 0°, 45° and 90° the axis starts from the rectangle's origin; at 180° and
        // -90° it runs through the middle, as y = 25 and x = 20 show.
        g->setAngle(c.angle);
        auto shading = g->newAxialGradientInRect(c.rect);
        EXPECT_NEAR(shading->start().x, c.start.x, 1e-3) << c.angle;
        EXPECT_NEAR(shading->start().y, c.start.y, 1e-3) << c.angle;
        EXPECT_NEAR(shading->end().x, c.end.x, 1e-3) << c.angle;
        EXPECT_NEAR(shading->end().y, c.end.y, 1e-3) << c.angle;
    }

    auto context = CGContext::createBitmap(200, 100);
    CGAffineTransform before = context->getCTM();
    // Changes the context it is given: the height is scaled by 100 / 200 = 0.5, so that a circle
    // of radius 100 comes out as an ellipse filling the rectangle. A caller that goes on drawing
    // has to save and restore the graphics state around it.
    auto radial = g->newRadialGradientInRect(CGRectMake(0, 0, 200, 100), *context);
    CGAffineTransform after = context->getCTM();
    // Dividing by the earlier transform cancels whatever the bitmap started with and leaves just
    // the added scale.
    EXPECT_DOUBLE_EQ(after.d / before.d, 0.5);
    EXPECT_DOUBLE_EQ(after.a / before.a, 1.0);
    EXPECT_DOUBLE_EQ(radial->endRadius(), 100);
    EXPECT_DOUBLE_EQ(radial->start().y, 100);  // midY 50 ÷ 0.5
}

TEST(Gradient, EqualityHashAndArchiving) {
    // Blending mode, angle and type are all set here, so that the copy and the archive have more
    // than the stops to carry over.
    auto g = CHGradient::aquaSelectedGradient()->gradientWithBlendingMode(CHChromaticBlendingMode);
    g->setAngle(30);
    g->setGradientType(CHGradientTypeRadial);
    EXPECT_TRUE(g->isEqual(g->copy().get()));
    EXPECT_FALSE(g->isEqual(CHGradient::aquaSelectedGradient().get()));
    EXPECT_EQ(g->hash(), 4294967295u);
    EXPECT_EQ(make<CHGradient>()->hash(), 0u);

    std::string error;
    auto decoded = cast<CHGradient>(
        NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(g), &error));
    ASSERT_TRUE(decoded) << error;
    EXPECT_TRUE(decoded->isEqual(g.get()));

    try {
        // Passing false here makes encoding raise, because a gradient accepts a keyed coder only.
        NSKeyedArchiver::archivedValueWithRootObject(g, false);
        FAIL();
    } catch (const CHException& e) {
        EXPECT_EQ(e.name(), NSInvalidArchiveOperationException);
        EXPECT_EQ(e.reason(), "Only supports NSKeyedArchiver coders");
    }

    // A stop count beyond the stops written refuses the archive.
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(g);
    // Edits the first archived object in place, raising the count while its stops stay as written.
    archive.mutableDictionary()["$objects"].mutableArray()[0].mutableDictionary()["keys"].mutableDictionary().set("CHGradient.elementCount", 5);
    // Damaged data gives null and an error text rather than an exception, so a caller has to check
    // the result.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace zd
