// Pixel checks of small scenes drawn into off-screen contexts.
#include "platform/foundation/Log.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace zd;

namespace {

// A top-left context of w × h points at scale 1, cleared to white.
Ref<CGContext> canvas(CGFloat w, CGFloat h, CGFloat scale = 1) {
    // Width and height are points while pixelAt counts device pixels, so 30 × 30 at scale 2 is
    // read as 60 × 60.
    auto c = CGContext::createImageContext(CGSizeMake(w, h), false, scale);
    // Such a context starts out transparent, so the white coat is what lets kWhite stand for
    // "nothing drawn here". White also stays the current fill colour on return, so a scene sets
    // its own before it fills.
    c->setRGBFillColor(1, 1, 1, 1);
    c->fillRect(CGRectMake(0, 0, w, h));
    return c;
}

constexpr RGBA8 kWhite{255, 255, 255, 255};
constexpr RGBA8 kRed{255, 0, 0, 255};
constexpr RGBA8 kBlue{0, 0, 255, 255};

// Two steps per channel absorb rounding, as where half of 255 becomes 127 or 128. Alpha is
// compared too, so a transparent pixel never passes for opaque black.
bool near(RGBA8 a, RGBA8 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// EXPECT_PRED2 calls its predicate with exactly two arguments, and a default argument is lost
// through a function pointer, so near cannot be passed itself.
bool nearPixel(RGBA8 a, RGBA8 b) { return near(a, b); }

std::string str(RGBA8 p) { return format("(%d,%d,%d,%d)", p.r, p.g, p.b, p.a); }

// The context and the coordinates are evaluated more than once, so they must have no side effects.
// An expected colour written with braces needs parentheses round it, or its commas split it into
// several macro arguments. A failure is not fatal, and more text can be streamed after the macro.
#define EXPECT_PIXEL(context, x, y, expected) \
    EXPECT_PRED2(nearPixel, (context)->pixelAt(x, y), expected) << "at " << (x) << "," << (y) << ": " << str((context)->pixelAt(x, y))

} // namespace

TEST(CGContext, RoundedRectangleFillsInsideAndLeavesCornersOut) {
    auto c = canvas(40, 40);
    CGPath path;
    path.addRoundedRect(CGRectMake(0, 0, 40, 40), 12, 12);
    c->addPath(path);
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillPath();
    // The top-left arc is centred on (12, 12) with radius 12. The middle of pixel (1, 1) is about
    // 14.8 from there, so outside, and that of (5, 5) about 9.2, so inside.
    EXPECT_PIXEL(c, 20, 20, kRed);
    EXPECT_PIXEL(c, 20, 1, kRed);   // edge between the corners
    EXPECT_PIXEL(c, 1, 1, kWhite);  // outside the top-left arc
    EXPECT_PIXEL(c, 38, 38, kWhite);
    EXPECT_PIXEL(c, 5, 5, kRed);    // inside the arc
}

TEST(CGContext, TangentArcsMakeTheSameCornersAsTheRoundedRectangle) {
    auto c = canvas(40, 40);
    c->setRGBFillColor(1, 0, 0, 1);
    // Starting halfway down the right side leaves every corner to an arc. The first one runs from
    // (40, 28) to (28, 40), and each later call draws the straight line from where the last arc
    // ended to its own tangent point.
    c->moveToPoint(40, 20);
    c->addArcToPoint(40, 40, 20, 40, 12);
    c->addArcToPoint(0, 40, 0, 20, 12);
    c->addArcToPoint(0, 0, 20, 0, 12);
    c->addArcToPoint(40, 0, 40, 20, 12);
    c->closePath();
    c->fillPath();
    EXPECT_PIXEL(c, 20, 20, kRed);
    EXPECT_PIXEL(c, 1, 1, kWhite);
    EXPECT_PIXEL(c, 5, 5, kRed);
    EXPECT_PIXEL(c, 38, 1, kWhite);
}

TEST(CGContext, ArcDirectionFollowsTheClockwiseFlagUnderTheTopLeftOrigin) {
    // From angle 0 to π/2 with growing angles (flag 0) runs through the
    // lower right on a top-left screen; the flag 1 takes the long way round.
    struct Case { int clockwise; RGBA8 lowerRight, upperLeft; };
    for (Case k : {Case{0, kRed, kWhite}, Case{1, kWhite, kRed}}) {
        auto c = canvas(40, 40);
        c->setRGBFillColor(1, 0, 0, 1);
        // Beginning at the centre makes the shape a pie: addArc joins the current point to the
        // start of the arc, and closePath comes back to the centre. Without it the arc would be
        // closed by a chord.
        c->moveToPoint(20, 20);
        c->addArc(20, 20, 15, 0, M_PI / 2, k.clockwise);
        c->closePath();
        c->fillPath();
        // Both probes lie within the radius of 15, about 12 and 10.6 from the centre, so only the
        // arc's direction decides their colour: a quarter pie for flag 0, the other three quarters
        // for flag 1.
        EXPECT_PIXEL(c, 28, 28, k.lowerRight) << "clockwise " << k.clockwise;
        EXPECT_PIXEL(c, 12, 12, k.upperLeft) << "clockwise " << k.clockwise;
    }
}

TEST(CGContext, ArcDirectionIsReversedOnScreenInAYUpBitmap) {
    // Unlike canvas, this bitmap has its origin at the bottom left and gets no white coat, so an
    // untouched pixel reads as all zeros. pixelAt still counts rows from the top: row 12 is at
    // about y = 27.5.
    auto c = CGContext::createBitmap(40, 40);
    c->setRGBFillColor(1, 0, 0, 1);
    c->moveToPoint(20, 20);
    c->addArc(20, 20, 15, 0, M_PI / 2, 0);
    c->closePath();
    c->fillPath();
    // y grows upwards: the quarter from angle 0 to π/2 is the upper right in pixels.
    EXPECT_PIXEL(c, 28, 12, kRed);
    EXPECT_PIXEL(c, 28, 28, (RGBA8{0, 0, 0, 0}));
}

TEST(CGContext, EvenOddAndWindingFillsDifferOnANestedRing) {
    for (bool eo : {false, true}) {
        auto c = canvas(40, 40);
        c->setRGBFillColor(0, 0, 1, 1);
        c->addRect(CGRectMake(0, 0, 40, 40));
        // Both rectangles run the same way round, so the inner square has a winding count of 2:
        // not zero, hence filled by the winding rule, but even, hence a hole by the even-odd rule.
        c->addRect(CGRectMake(10, 10, 20, 20));
        if (eo) c->eoFillPath(); else c->fillPath();
        EXPECT_PIXEL(c, 5, 5, kBlue);
        EXPECT_PIXEL(c, 20, 20, eo ? kWhite : kBlue);
    }
}

TEST(CGContext, PathContainsPointUsesTheRule) {
    auto c = canvas(40, 40);
    c->addRect(CGRectMake(0, 0, 40, 40));
    c->addRect(CGRectMake(10, 10, 20, 20));
    EXPECT_TRUE(c->pathContainsPoint({20, 20}, CGPathDrawingMode::Fill));
    EXPECT_FALSE(c->pathContainsPoint({20, 20}, CGPathDrawingMode::EOFill));
    EXPECT_TRUE(c->pathContainsPoint({5, 5}, CGPathDrawingMode::EOFill));
    // Asking about points must not consume the path, as filling or stroking it does.
    EXPECT_FALSE(c->isPathEmpty());
}

TEST(CGContext, StrokesHonourWidthCapsAndDashes) {
    auto c = canvas(60, 20);
    c->setRGBStrokeColor(0, 0, 1, 1);
    c->setLineWidth(4);
    c->setLineCap(CGLineCap::Butt);
    const CGFloat dash[] = {10, 10};
    // With phase 0 the dashes cover x 0 to 10, 20 to 30 and 40 to 50. The width of 4 is centred on
    // y = 10, so it paints rows 8 to 11 and leaves row 13 white.
    c->setLineDash(0, dash);
    c->moveToPoint(0, 10);
    c->addLineToPoint(60, 10);
    c->strokePath();
    EXPECT_PIXEL(c, 5, 10, kBlue);
    EXPECT_PIXEL(c, 15, 10, kWhite);  // a gap
    EXPECT_PIXEL(c, 25, 10, kBlue);
    EXPECT_PIXEL(c, 5, 13, kWhite);   // outside the width
    EXPECT_PIXEL(c, 5, 11, kBlue);

    auto round = canvas(20, 20);
    round->setRGBStrokeColor(0, 0, 1, 1);
    round->setLineWidth(8);
    round->setLineCap(CGLineCap::Square);
    // The line itself starts at x = 8, so pixel 5 is painted only if the cap adds half the width
    // of 8, reaching back to x = 4.
    round->moveToPoint(8, 10);
    round->addLineToPoint(12, 10);
    round->strokePath();
    EXPECT_PIXEL(round, 5, 10, kBlue);  // the square cap reaches 4 past the end
}

TEST(CGContext, ClipToRectStopsAtItsEdgesUntilRestored) {
    auto c = canvas(40, 40);
    c->saveGState();
    c->clipToRect(CGRectMake(10, 10, 20, 20));
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 40, 40));
    c->restoreGState();
    // The clip spans 10 to 30, so pixels 10 and 29 are the first and last inside it, and 9 and 30
    // the nearest outside.
    EXPECT_PIXEL(c, 10, 10, kRed);
    EXPECT_PIXEL(c, 29, 29, kRed);
    EXPECT_PIXEL(c, 9, 20, kWhite);
    EXPECT_PIXEL(c, 30, 20, kWhite);
    c->setRGBFillColor(0, 0, 1, 1);
    // This square lies wholly outside the earlier clip, so it shows only if restoreGState took
    // that clip away.
    c->fillRect(CGRectMake(0, 0, 5, 5));
    EXPECT_PIXEL(c, 2, 2, kBlue);
}

TEST(CGContext, EvenOddClipLeavesTheHole) {
    auto c = canvas(40, 40);
    c->addRect(CGRectMake(0, 0, 40, 40));
    c->addRect(CGRectMake(10, 10, 20, 20));
    c->eoClip();
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 40, 40));
    EXPECT_PIXEL(c, 5, 5, kRed);
    EXPECT_PIXEL(c, 20, 20, kWhite);
}

TEST(CGContext, ClipToMaskUsesTheMaskImage) {
    // A 2 × 1 mask: opaque left pixel, transparent right one.
    const std::uint8_t pixels[] = {0, 0, 0, 255, 0, 0, 0, 0};
    auto mask = CGImage::createWithRGBA(2, 1, pixels, 8);
    auto c = canvas(40, 20);
    // Without smoothing, each mask pixel covers its 20 points evenly, with a hard border at x =
    // 20.
    c->setInterpolationQuality(CGInterpolationQuality::None);
    c->clipToMask(CGRectMake(0, 0, 40, 20), *mask);
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 40, 20));
    EXPECT_PIXEL(c, 10, 10, kRed);
    EXPECT_PIXEL(c, 30, 10, kWhite);
}

TEST(CGContext, StrokedPathClipsToTheStroke) {
    auto c = canvas(40, 40);
    // The width has to be set before the path is replaced, since the outline is made from it. Six
    // points centred on the left edge at x = 10 cover x 7 to 13.
    c->setLineWidth(6);
    c->addRect(CGRectMake(10, 10, 20, 20));
    c->replacePathWithStrokedPath();
    c->clip();
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 40, 40));
    EXPECT_PIXEL(c, 10, 20, kRed);   // on the stroke
    EXPECT_PIXEL(c, 20, 20, kWhite); // inside the square
    EXPECT_PIXEL(c, 2, 2, kWhite);   // outside it
}

TEST(CGContext, LinearGradientEndsAndExtension) {
    const CGColor colors[] = {CGColor::rgb(1, 0, 0), CGColor::rgb(0, 0, 1)};
    auto gradient = CGGradient::createWithColors(CGColorSpace::createDeviceRGB(), colors);
    struct Case { unsigned options; RGBA8 before, after; };
    // The options are bit flags, one for each end. An end whose flag is missing leaves the canvas
    // white beyond it, as probed at 5 and 95, outside the axis from 20 to 80.
    for (Case k : {Case{0, kWhite, kWhite}, Case{kCGGradientDrawsBeforeStartLocation, kRed, kWhite},
                   Case{kCGGradientDrawsAfterEndLocation, kWhite, kBlue},
                   Case{kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation, kRed, kBlue}}) {
        auto c = canvas(100, 10);
        c->drawLinearGradient(*gradient, {20, 0}, {80, 0}, k.options);
        EXPECT_PIXEL(c, 21, 5, (RGBA8{251, 0, 4, 255})) << "options " << k.options;
        EXPECT_PIXEL(c, 79, 5, (RGBA8{4, 0, 251, 255})) << "options " << k.options;
        // The middle of pixel 50 is at 50.5, which is 30.5 / 60 = 0.508 of the way: about 130 of
        // blue and 125 of red.
        EXPECT_PIXEL(c, 50, 5, (RGBA8{125, 0, 130, 255})) << "options " << k.options;
        EXPECT_PIXEL(c, 5, 5, k.before) << "options " << k.options;
        EXPECT_PIXEL(c, 95, 5, k.after) << "options " << k.options;
    }
}

TEST(CGContext, RadialGradientRunsFromCentreOutward) {
    const CGColor colors[] = {CGColor::rgb(1, 0, 0), CGColor::rgb(0, 0, 1)};
    auto gradient = CGGradient::createWithColors(CGColorSpace::createDeviceRGB(), colors);
    auto c = canvas(100, 100);
    // The first pixel probed below is inside the inner circle and stays white because only the far
    // end is extended. The last is about 45 from the centre, past the outer radius of 40.
    c->drawRadialGradient(*gradient, {50, 50}, 10, {50, 50}, 40, kCGGradientDrawsAfterEndLocation);
    EXPECT_PIXEL(c, 50, 50, kWhite);  // inside the start circle, not extended
    EXPECT_PIXEL(c, 50, 61, (RGBA8{242, 0, 13, 255}));  // 1.5 of 30 points out
    EXPECT_PIXEL(c, 50, 95, kBlue);   // past the end circle, extended
}

TEST(CGContext, ShadingAsksTheFunctionForEachPosition) {
    // A hard step at the middle must stay a step.
    auto function = make<CGFunction>(0, 1, [](CGFloat t, CGFloat* out) {
        out[0] = t < 0.5 ? 1 : 0;
        out[1] = 0;
        out[2] = t < 0.5 ? 0 : 1;
        out[3] = 1;
    });
    // The two false flags turn extension off at both ends, so pixel 110, past the axis's end at
    // 100, keeps the canvas's white.
    auto shading = CGShading::createAxial(CGColorSpace::createDeviceRGB(), {0, 0}, {100, 0}, function, false, false);
    auto c = canvas(120, 10);
    c->drawShading(*shading);
    EXPECT_PIXEL(c, 40, 5, kRed);
    EXPECT_PIXEL(c, 60, 5, kBlue);
    EXPECT_PIXEL(c, 110, 5, kWhite);
}

TEST(CGContext, ShadowIsOffsetDownwardsAndBlurred) {
    auto c = canvas(60, 60);
    c->setShadowWithColor(CGSizeMake(10, 10), 0, CGColor::rgb(0, 0, 0, 1));
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(10, 10, 20, 20));
    EXPECT_PIXEL(c, 20, 20, kRed);
    // The shadow covers 20 to 40 both ways and the square 10 to 30, so (35, 35) is in the shadow
    // alone. With no blur it is plain black.
    EXPECT_PIXEL(c, 35, 35, (RGBA8{0, 0, 0, 255}));  // shadow, right and down
    EXPECT_PIXEL(c, 5, 5, kWhite);
    EXPECT_PIXEL(c, 45, 45, kWhite);

    auto blurred = canvas(60, 60);
    blurred->setShadowWithColor(CGSizeMake(10, 10), 6, CGColor::rgb(0, 0, 0, 1));
    blurred->setRGBFillColor(1, 0, 0, 1);
    blurred->fillRect(CGRectMake(10, 10, 20, 20));
    RGBA8 edge = blurred->pixelAt(40, 30);  // the shadow's edge is soft
    // The shadow's unblurred edge would be at x = 40. The wide range asks only for a partly dark
    // pixel there, neither black nor white, and not for a particular blur profile.
    EXPECT_GT(edge.r, 40);
    EXPECT_LT(edge.r, 215);
}

TEST(CGContext, AbsurdShadowValuesStillDrawTheShape) {
    // Shadow settings can come from style data; out-of-range numbers must
    // neither overflow the scratch size nor lose the shape itself.
    const CGFloat inf = std::numeric_limits<CGFloat>::infinity(), nan = std::numeric_limits<CGFloat>::quiet_NaN();
    struct Case {
        CGSize offset;
        CGFloat blur;
    };
    for (const Case& shadow : {Case{CGSizeMake(0, 0), 1e12}, Case{CGSizeMake(0, 0), nan}, Case{CGSizeMake(0, 0), inf},
                               Case{CGSizeMake(1e12, -1e12), 2}, Case{CGSizeMake(nan, inf), 2}}) {
        SCOPED_TRACE(format("offset %g,%g blur %g", shadow.offset.width, shadow.offset.height, shadow.blur));
        auto c = canvas(60, 60);
        c->setShadowWithColor(shadow.offset, shadow.blur, CGColor::rgb(0, 0, 0, 1));
        c->setRGBFillColor(1, 0, 0, 1);
        c->fillRect(CGRectMake(10, 10, 20, 20));
        EXPECT_PIXEL(c, 20, 20, kRed);
        // This pixel is 20 points beyond the square's corner both ways, so a visible smear from
        // any of these shadows would show here.
        EXPECT_PIXEL(c, 50, 50, kWhite);
    }
}

TEST(CGContext, ShadowScalesWithTheContextButNotWithTheTransform) {
    auto c = canvas(30, 30, 2);
    // Half of scale 2 makes one user unit one device pixel. The offset of 5 base points is then 10
    // pixels, and the shadow spans 10 to 30. Were the transform applied to it too, the shadow
    // would end at 25 and pixel 25 would be white.
    c->scaleCTM(0.5, 0.5);  // the offset stays in base points
    c->setShadowWithColor(CGSizeMake(5, 0), 0, CGColor::rgb(0, 0, 0, 1));
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 20, 20));
    EXPECT_PIXEL(c, 25, 5, (RGBA8{0, 0, 0, 255}));  // device px: 20 red, then the shadow 10 px on
    EXPECT_PIXEL(c, 5, 5, kRed);
}

TEST(CGContext, ShapesOutsideTheClipCastShadowsIntoIt) {
    // The inner-shadow technique: fill a ring outside the clip.
    auto c = canvas(40, 40);
    c->addRect(CGRectMake(10, 10, 20, 20));
    c->clip();
    // clip has consumed the first rectangle. Were it still in the path, the inner square would be
    // counted three times, and the even-odd fill would paint it white over the shadow.
    c->addRect(CGRectMake(0, 0, 40, 40));
    c->addRect(CGRectMake(10, 10, 20, 20));
    c->setShadowWithColor(CGSizeMake(0, 4), 0, CGColor::rgb(0, 0, 0, 1));
    c->setRGBFillColor(1, 1, 1, 1);
    c->eoFillPath();
    // The ring's inner top edge is at y = 10 and its shadow falls 4 lower, so rows 10 to 13 inside
    // the clip are dark while row 20 is clear.
    EXPECT_PIXEL(c, 20, 12, (RGBA8{0, 0, 0, 255}));
    EXPECT_PIXEL(c, 20, 20, kWhite);
}

TEST(CGContext, TransparencyLayerCastsOneShadowForEverythingInIt) {
    auto c = canvas(60, 30);
    // Alpha set before the layer applies once, to the finished layer, and the fills inside are
    // opaque. Half red over white gives 128 in green and blue. Applied to each fill instead, it
    // would leave about 64 where they overlap, at x 20 to 30.
    c->setAlpha(0.5);
    c->beginTransparencyLayer();
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 30, 30));
    c->fillRect(CGRectMake(20, 0, 30, 30));  // overlap stays one coat of paint
    c->endTransparencyLayer();
    EXPECT_PIXEL(c, 25, 15, (RGBA8{255, 128, 128, 255}));
    EXPECT_PIXEL(c, 10, 15, (RGBA8{255, 128, 128, 255}));
    EXPECT_PIXEL(c, 55, 15, kWhite);
}

TEST(CGContext, ShadowSetBeforeALayerFallsOnceBehindAllOfIt) {
    auto c = canvas(60, 40);
    c->setShadowWithColor(CGSizeMake(0, 6), 0, CGColor::rgb(0, 0, 1, 1));
    c->beginTransparencyLayer();
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 20, 20));
    c->fillRect(CGRectMake(20, 0, 20, 20));  // inside the layer no shadow falls on the first square
    c->endTransparencyLayer();
    EXPECT_PIXEL(c, 10, 10, kRed);
    EXPECT_PIXEL(c, 30, 10, kRed);
    // The squares end at y = 20 and their shadow at 26, so row 23 shows the shadow alone, under
    // both squares.
    EXPECT_PIXEL(c, 10, 23, kBlue);
    EXPECT_PIXEL(c, 30, 23, kBlue);
    EXPECT_PIXEL(c, 45, 23, kWhite);
}

TEST(CGContext, BlendModesComposite) {
    auto c = canvas(20, 20);
    c->setRGBFillColor(1, 0, 0, 1);
    c->fillRect(CGRectMake(0, 0, 20, 20));
    c->setBlendMode(CGBlendMode::Copy);
    c->setRGBFillColor(0, 0, 1, 0.5);
    c->fillRect(CGRectMake(0, 0, 10, 20));
    // The blue reads 255 and not 128, so pixelAt returns colours not multiplied by their alpha.
    EXPECT_PIXEL(c, 5, 5, (RGBA8{0, 0, 255, 128}));  // copy replaces, alpha included
    c->setBlendMode(CGBlendMode::Multiply);
    c->setRGBFillColor(0.5, 0.5, 0.5, 1);
    c->fillRect(CGRectMake(10, 0, 10, 20));
    // Multiply takes the red to 0.5 × 255, about 128, and leaves the zero channels at zero.
    EXPECT_PIXEL(c, 15, 5, (RGBA8{128, 0, 0, 255}));
    c->setBlendMode(CGBlendMode::Normal);
    c->clearRect(CGRectMake(0, 15, 20, 5));
    // Clearing makes pixels transparent, not white, even on the coated canvas.
    EXPECT_PIXEL(c, 15, 17, (RGBA8{0, 0, 0, 0}));
}

TEST(CGContext, TransformsConvertBetweenUserAndDeviceSpace) {
    auto c = canvas(50, 50, 2);
    // The later call acts on a point first: x = 1 is doubled to 2, then moved to 12, and only then
    // taken to pixels by the scale of 2.
    c->translateCTM(10, 5);
    c->scaleCTM(2, 1);
    CGPoint device = c->convertPointToDeviceSpace({1, 1});
    EXPECT_DOUBLE_EQ(device.x, 24);  // (10 + 2) × 2
    EXPECT_DOUBLE_EQ(device.y, 12);  // (5 + 1) × 2
    CGPoint back = c->convertPointToUserSpace(device);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);
    EXPECT_DOUBLE_EQ(c->convertRectToDeviceSpace(CGRectMake(0, 0, 3, 4)).size.height, 8);
    c->saveGState();
    c->rotateCTM(M_PI / 2);
    c->restoreGState();
    // The scale of 2 is part of the matrix: 2 × 2 and 1 × 2 on the diagonal, and the move of (10,
    // 5) as (20, 10). The rotation must leave no trace.
    EXPECT_EQ(c->getCTM(), CGAffineTransformMake(4, 0, 0, 2, 20, 10));
}

TEST(CGContext, DrawImageKeepsThePlatformsFlipAndUIImageStandsItUpright) {
    // 1 × 2 image: red on top, blue below.
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto image = CGImage::createWithRGBA(1, 2, pixels, 4);

    auto raw = canvas(10, 20);
    raw->setInterpolationQuality(CGInterpolationQuality::None);
    raw->drawImage(CGRectMake(0, 0, 10, 20), *image);
    EXPECT_PIXEL(raw, 5, 5, kBlue);  // upside down in a top-left space
    EXPECT_PIXEL(raw, 5, 15, kRed);

    auto bitmap = CGContext::createBitmap(10, 20);
    bitmap->setInterpolationQuality(CGInterpolationQuality::None);
    bitmap->drawImage(CGRectMake(0, 0, 10, 20), *image);
    EXPECT_PIXEL(bitmap, 5, 5, kRed);  // upright in a y-up bitmap

    auto c = canvas(10, 20);
    c->setInterpolationQuality(CGInterpolationQuality::None);
    // UIImage draws into the current context, so c is pushed for it. The pop must match, or c
    // would still be current for later tests in the same process, one of which expects none.
    UIGraphicsPushContext(c);
    UIImage::imageWithCGImage(image)->drawInRect(CGRectMake(0, 0, 10, 20));
    UIGraphicsPopContext();
    EXPECT_PIXEL(c, 5, 5, kRed);
    EXPECT_PIXEL(c, 5, 15, kBlue);
}

TEST(CGContext, TiledImageRepeatsFromTheRectanglesOrigin) {
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
    auto image = CGImage::createWithRGBA(2, 1, pixels, 8);
    auto c = canvas(40, 10);
    c->setInterpolationQuality(CGInterpolationQuality::None);
    // Tiling fills the whole clip, and the rectangle gives only the size and place of one tile.
    // Each tile is red for 5 points and blue for 5, so x = 22 is 2 points into the third tile,
    // red, and 37 is 7 into the fourth, blue.
    c->clipToRect(CGRectMake(0, 0, 40, 10));
    c->drawTiledImage(CGRectMake(0, 0, 10, 10), *image);
    EXPECT_PIXEL(c, 2, 5, kRed);
    EXPECT_PIXEL(c, 7, 5, kBlue);
    EXPECT_PIXEL(c, 22, 5, kRed);
    EXPECT_PIXEL(c, 37, 5, kBlue);
}

TEST(CGContext, ImageContextsHandBackTheirPictureAtTheirScale) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 5), false, 2);
    ASSERT_NE(UIGraphicsGetCurrentContext(), nullptr);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 5, 5));
    // The picture is read from the current context, so it has to be taken before that context is
    // ended.
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(10, 5));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->CGImage()->width(), 20u);
    // The 5-point square covers pixels 0 to 9 at scale 2. Pixel 15 was never painted and stays
    // transparent.
    EXPECT_EQ(image->CGImage()->pixelAt(5, 5), kRed);
    EXPECT_EQ(image->CGImage()->pixelAt(15, 5), (RGBA8{0, 0, 0, 0}));
}

TEST(CGContext, PDFContextWritesADocument) {
    auto data = std::make_shared<Data>();
    {
        // The context writes into data that the test shares, so the bytes outlive it. They are
        // read only after close and after the block has released the context.
        auto pdf = CGContext::createPDF(data, CGRectMake(0, 0, 300, 260));
        ASSERT_TRUE(pdf);
        pdf->beginPDFPage();
        pdf->setRGBFillColor(1, 0, 0, 1);
        pdf->fillRect(CGRectMake(10, 10, 100, 100));
        pdf->endPDFPage();
        pdf->close();
    }
    ASSERT_GT(data->size(), 100u);
    std::string text(data->begin(), data->end());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix without scanning the document.
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    // The match includes the spacing inside the brackets, so it depends on how the PDF writer lays
    // out its numbers.
    EXPECT_NE(text.find("/MediaBox [ 0 0 300 260 ]"), std::string::npos);
}

TEST(CGContext, RejectsAbsurdSizes) {
    EXPECT_EQ(CGContext::createBitmap(0, 10), nullptr);
    // That is 10 billion pixels, a count that does not fit in 32 bits. Refusal is a null result,
    // which a caller has to check for.
    EXPECT_EQ(CGContext::createBitmap(100000, 100000), nullptr);
    EXPECT_EQ(CGContext::createImageContext(CGSizeMake(-1, 5), false, 1), nullptr);
}
