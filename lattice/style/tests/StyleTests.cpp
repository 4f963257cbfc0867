/*
 * Runs single styles and short chains and checks both the pixels they leave on a canvas and the
 * numbers they report. Chains are built from the inside out, because the factories take the next
 * link as an argument, and then go to drawChain or measure. Links paint into the current graphics
 * context, so a test that looks at pixels makes its Canvas before it draws. The context that
 * drawChain returns holds the frames and shape as the links left them. The lookup for image URLs
 * is shared by all image styles, so the test that installs one removes it again.
 */
#include "lattice/core/LTStringAdditions.h"
#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTRoundedArrowShapes.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTStateStyles.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/tests/Canvas.h"

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

#include <array>

using namespace zd;
using namespace zd::test;

namespace {

// Plays the part of the view that owns a chain. Tests set the answers through drawsContent and
// image, and drawCalls shows whether it was asked at all.
struct Owner : Object, LTStyleDelegate {
    bool drawsContent = false;
    int drawCalls = 0;
    Ref<UIImage> image;
    bool drawLayerWithStyle(LTStyleContext&, LTStyle&) override {
        ++drawCalls;
        return drawsContent;
    }
    Ref<UIImage> imageForLayerWithStyle(LTStyle&) override { return image; }
};

// Draws the chain over `bounds` as a styled view does; answers the context.
Ref<LTStyleContext> drawChain(LTStyle& chain, CGRect bounds, const Ref<LTStyleDelegate>& owner = nullptr) {
    // Both frames begin at the bounds, so a difference seen afterwards is the work of the links.
    // The context is handed back because it holds those results.
    auto context = make<LTStyleContext>();
    context->setDelegate(owner);
    context->setFrame(bounds);
    context->setContentFrame(bounds);
    chain.draw(*context);
    return context;
}

// With the default size of zero the answer is just the room the chain itself asks for.
CGSize measure(LTStyle& chain, CGSize size = CGSizeZero) {
    LTStyleContext context;
    return chain.addToSize(size, context);
}

} // namespace

TEST(StyleChain, AppendsFindsAndMeasuresThroughTheChain) {
    // The two parts share a name so that the lookup below can show that the first one wins.
    auto chain = LTInsetStyle::styleWithInset({1, 2, 3, 4},
                                              LTPartStyle::styleWithName("image", nullptr,
                                                                         LTPartStyle::styleWithName("image", nullptr, nullptr)));
    auto tail = LTContentStyle::styleWithNext(nullptr);
    // Called on the head, yet the link goes to the very end: after the inset and both parts, it is
    // the fourth.
    chain->addStyle(tail);
    EXPECT_EQ(chain->next()->next()->next(), tail);

    EXPECT_EQ(chain->styleForPart("image"), chain->next());
    EXPECT_EQ(chain->styleForPart("label"), nullptr);
    EXPECT_EQ(chain->firstStyleOfClass<LTContentStyle>(), tail);
    // The search includes the link it is called on and accepts derived classes, so asking for the
    // base class returns the head itself.
    EXPECT_EQ(chain->firstStyleOfClass<LTStyle>(), chain);
    EXPECT_EQ(chain->firstStyleOfClass<LTShadowStyle>(), nullptr);

    // Links that add nothing measure as the size given.
    EXPECT_EQ(measure(*chain, CGSizeMake(33, 44)), CGSizeMake(33, 44));
    // Of the four links only the inset adds to the insets, so its own values come back unchanged.
    EXPECT_EQ(chain->addToInsets({}, CGSizeMake(10, 10)), UIEdgeInsetsMake(1, 2, 3, 4));
}

TEST(StyleChain, ContentLinkAsksTheOwnerToDraw) {
    auto owner = make<Owner>();
    auto chain = LTContentStyle::styleWithNext(nullptr);
    // An owner that declines leaves the flag false, although it was asked once. The second draw
    // uses a new context, so its flag cannot be left over from this one.
    EXPECT_FALSE(drawChain(*chain, CGRectMake(0, 0, 10, 10), owner)->didDrawContent());
    EXPECT_EQ(owner->drawCalls, 1);
    owner->drawsContent = true;
    EXPECT_TRUE(drawChain(*chain, CGRectMake(0, 0, 10, 10), owner)->didDrawContent());

    // The context's shape is never missing.
    LTStyleContext context;
    EXPECT_EQ(context.shape(), LTRectangleShape::shape());
}

TEST(StyleChain, GradientBuilderSpreadsGreyOverRgb) {
    // Three kinds of input: a grey with only white and alpha, which must become equal red, green
    // and blue; a half-transparent RGB colour; and a missing one, which becomes transparent black
    // instead of dropping its stop.
    const std::array<Ref<UIColor>, 3> colors{UIColor::colorWithWhite(0.5, 1), UIColor::colorWithRed(1, 0, 0, 0.5),
                                             nullptr};
    Ref<CGGradient> gradient = LTStyle::newGradientWithColors(colors);
    ASSERT_EQ(gradient->stops().size(), 3u);
    EXPECT_EQ(gradient->stops()[0].rgba, (std::array<CGFloat, 4>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(gradient->stops()[1].rgba, (std::array<CGFloat, 4>{1, 0, 0, 0.5}));
    // Stops are spread evenly from 0 to 1, so the middle of three lies at 1 / 2.
    EXPECT_DOUBLE_EQ(gradient->stops()[1].location, 0.5);
    EXPECT_EQ(gradient->stops()[2].rgba, (std::array<CGFloat, 4>{0, 0, 0, 0}));
}

TEST(ShadowStyle, TakesRoomOnTheSideItFallsTo) {
    struct Case {
        CGFloat blur;
        CGSize offset;
        UIEdgeInsets insets;
        CGSize size;
    };
    // In the first row half the blur, 3 / 2, rounds to 2. The sides take 2 each, the bottom takes
    // 2 + 1 + 2 * 2 = 7 because the shadow falls there, and the top takes nothing. Measured, the
    // width is 2 * 2 = 4 and the height 1 + 2 + 4 = 7. In the third row the width is -2 + 1 + 2 =
    // 1, although the insets take 5.
    const Case cases[] = {
        {3, {0, 1}, {0, 2, 7, 2}, {4, 7}},
        {0, {0, 0}, {0, 0, 0, 0}, {0, 0}},
        {2, {-2, 0}, {1, 5, 1, 0}, {1, 2}}, // measuring adds the signed offset
        {4, {3, -3}, {9, 0, 0, 9}, {9, -3 + 2 + 4}},
    };
    for (const Case& c : cases) {
        auto shadow = LTShadowStyle::styleWithColor(UIColor::blackColor(), c.blur, c.offset, nullptr);
        EXPECT_EQ(shadow->shadowInsets(), c.insets) << c.blur;
        EXPECT_EQ(measure(*shadow), c.size) << c.blur;
        Canvas canvas(100, 100);
        auto context = drawChain(*shadow, CGRectMake(0, 0, 100, 100));
        const CGRect expected = CGRectMake(c.insets.left, c.insets.top, 100 - c.insets.left - c.insets.right,
                                           100 - c.insets.top - c.insets.bottom);
        // The shadow moves both frames, so later links draw and lay out inside the room it left.
        EXPECT_EQ(context->frame(), expected);
        EXPECT_EQ(context->contentFrame(), expected);
    }
    // An inner shadow falls inside the outline and therefore asks for no room.
    EXPECT_EQ(measure(*LTInnerShadowStyle::styleWithColor(UIColor::blackColor(), 3, {0, 1}, nullptr)), CGSizeZero);
}

TEST(ShadowStyle, PositiveOffsetFallsDownwards) {
    // The vertical direction of a shadow offset depended on the system version before 3.2, so the
    // version is pinned before any pixel is judged.
    ASSERT_GE(versionStringCompare(UIDevice::currentDevice()->systemVersion(), "3.2"), 0);
    Canvas canvas(60, 60);
    auto chain = LTShadowStyle::styleWithColor(UIColor::blackColor(), 0, {0, 6},
                                               LTSolidFillStyle::styleWithColor(UIColor::redColor(), nullptr));
    drawChain(*chain, CGRectMake(10, 10, 40, 40));
    // The fill is the frame less the shadow's room: (10, 10, 40, 34).
    EXPECT_TRUE(pixelNear(canvas.at(30, 20), kRed));
    // The fill ends at y = 44 and its shadow, moved down by 6, at y = 50. With no blur the band
    // between is solid, and 47 lies in the middle of it.
    EXPECT_TRUE(pixelNear(canvas.at(30, 47), kBlack)) << "shadow below the fill";
    EXPECT_TRUE(pixelNear(canvas.at(30, 8), kWhite)) << "nothing above it";
}

TEST(ShadowStyle, InnerShadowDarkensInsideTheOutline) {
    {
        Canvas canvas(60, 60);
        // With no blur and an offset of 4, the dark band covers y from 10 to 14, so the sample at
        // 11 is in it and the centre is not.
        auto chain = LTInnerShadowStyle::styleWithColor(UIColor::blackColor(), 0, {0, 4}, nullptr);
        drawChain(*chain, CGRectMake(10, 10, 40, 40));
        EXPECT_TRUE(pixelNear(canvas.at(30, 11), kBlack)) << "shadow of the top edge falls inside";
        EXPECT_TRUE(pixelNear(canvas.at(30, 30), kWhite));
        EXPECT_TRUE(pixelNear(canvas.at(30, 5), kWhite)) << "nothing outside the outline";
    }
    {
        Canvas canvas(60, 60);
        // The right arrow adds no inverse outline, and the inner shadow is cast from that outline,
        // so nothing may be painted. The loop samples a column from top to bottom to catch a stray
        // band.
        auto chain = LTShapeStyle::styleWithShape(LTRoundedRightArrowShape::shapeWithRadius(4),
                                                  LTInnerShadowStyle::styleWithColor(UIColor::blackColor(), 0, {0, 4}, nullptr));
        drawChain(*chain, CGRectMake(10, 10, 40, 30));
        for (int y = 10; y < 40; y += 3) EXPECT_TRUE(pixelNear(canvas.at(25, y), kWhite)) << y;
    }
}

TEST(FillStyles, RoundedFillStaysInsideItsShape) {
    Canvas canvas(60, 40);
    // The shape link only sets the shape; the fill after it does the painting. Pixel (1, 1) lies
    // about 12 from the corner's centre at (10, 10), outside the radius of 10, while (30, 1) is on
    // the straight part of the top.
    auto chain = LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(10),
                                              LTSolidFillStyle::styleWithColor(UIColor::blueColor(), nullptr));
    drawChain(*chain, CGRectMake(0, 0, 60, 40));
    EXPECT_TRUE(pixelNear(canvas.at(30, 20), kBlue));
    EXPECT_TRUE(pixelNear(canvas.at(1, 1), kWhite));
    EXPECT_TRUE(pixelNear(canvas.at(58, 38), kWhite));
    EXPECT_TRUE(pixelNear(canvas.at(30, 1), kBlue));
}

TEST(FillStyles, GradientRunsFromTopToBottom) {
    Canvas canvas(20, 100);
    auto chain = LTLinearGradientFillStyle::styleWithColor1(UIColor::redColor(), UIColor::blueColor(), nullptr);
    drawChain(*chain, CGRectMake(0, 0, 20, 100));
    // A pixel row covers a small stretch of the gradient, so even the first and last rows are
    // slightly off the pure colours; the tolerance allows for that.
    EXPECT_TRUE(pixelNear(canvas.at(10, 0), kRed, 8));
    EXPECT_TRUE(pixelNear(canvas.at(10, 99), kBlue, 8));
    const RGBA8 middle = canvas.at(10, 50);
    EXPECT_NEAR(middle.r, 127, 8);
    EXPECT_NEAR(middle.b, 127, 8);
}

TEST(FillStyles, ReflectiveFillStepsAtMidHeight) {
    // Black underneath makes the white overlay readable straight from the red channel: 0.685 * 255
    // is about 175.
    for (bool bottomHighlight : {false, true}) {
        Canvas canvas(20, 100);
        auto chain = LTReflectiveFillStyle::styleWithColor(UIColor::blackColor(), bottomHighlight, nullptr);
        drawChain(*chain, CGRectMake(0, 0, 20, 100));
        EXPECT_NEAR(canvas.at(10, 0).r, 175, 4);           // white at 0.685
        EXPECT_NEAR(canvas.at(10, 49).r, 255 * 0.14, 4);    // just above the step
        EXPECT_TRUE(pixelNear(canvas.at(10, 51), kBlack));  // untouched below
        // The bottom row is lit exactly when the highlight was asked for, so one line checks both
        // passes.
        EXPECT_EQ(canvas.at(10, 99).r > 40, bottomHighlight);
    }
}

TEST(BorderStyles, StrokeTheirWidthAndMoveTheFrameIn) {
    Canvas canvas(40, 40);
    auto chain = LTSolidBorderStyle::styleWithColor(UIColor::redColor(), 3,
                                                    LTSolidFillStyle::styleWithColor(UIColor::blueColor(), nullptr));
    // The stroke covers rows 0 to 2 and moves the frame in by 3 on each side, 40 - 2 * 3 = 34, so
    // the blue fill starts at row 3 without painting over it.
    auto context = drawChain(*chain, CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(context->frame(), CGRectMake(3, 3, 34, 34));
    EXPECT_TRUE(pixelNear(canvas.at(20, 0), kRed));
    EXPECT_TRUE(pixelNear(canvas.at(20, 2), kRed));
    EXPECT_TRUE(pixelNear(canvas.at(20, 3), kBlue));
    EXPECT_TRUE(pixelNear(canvas.at(39, 20), kRed));

    Canvas etched(40, 40);
    // This border gives up its width once at the left and right but twice at the top and bottom:
    // 40 - 2 * 2 = 36 wide and 40 - 4 * 2 = 32 high.
    auto highlight = LTHighlightBorderStyle::styleWithColor(UIColor::blackColor(), UIColor::whiteColor(), 2, nullptr);
    EXPECT_EQ(drawChain(*highlight, CGRectMake(0, 0, 40, 40))->frame(), CGRectMake(2, 4, 36, 32));
}

TEST(BorderStyles, FourBorderMovesOnlyTheSidesItDraws) {
    Canvas canvas(40, 40);
    auto chain = LTFourBorderStyle::styleWithBottom(UIColor::redColor(), 2, nullptr);
    auto context = drawChain(*chain, CGRectMake(0, 0, 40, 40));
    // Only the bottom has a colour, so the height drops by 2 while the origin and width stay.
    EXPECT_EQ(context->frame(), CGRectMake(0, 0, 40, 38));
    EXPECT_TRUE(pixelNear(canvas.at(20, 39), kRed));
    EXPECT_TRUE(pixelNear(canvas.at(20, 0), kWhite));
    EXPECT_TRUE(pixelNear(canvas.at(0, 20), kWhite));
    EXPECT_TRUE(pixelNear(canvas.at(39, 20), kWhite));
}

TEST(BorderStyles, BevelLightsTheEdgesFacingTheLight) {
    struct Case {
        int light;
        bool top, right, bottom, left;
    };
    // The light is an angle in degrees. At 125 it comes from the upper left and lights the top and
    // left; straight from the right, at 0, it also lights the top and bottom, and only the far
    // side stays dark.
    const Case cases[] = {{125, true, false, false, true}, {0, true, true, true, false}, {270, false, true, true, true}};
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        auto chain = LTBevelBorderStyle::styleWithHighlight(UIColor::redColor(), UIColor::blueColor(), 2, c.light, nullptr);
        drawChain(*chain, CGRectMake(0, 0, 40, 40));
        // Tells highlight from shadow by colour: a blue edge counts as unlit. The conditional
        // turns the assertion result into a plain bool that can be compared with the table.
        auto lit = [&](int x, int y) { return pixelNear(canvas.at(x, y), kRed) ? true : false; };
        EXPECT_EQ(lit(20, 0), c.top) << c.light;
        EXPECT_EQ(lit(39, 20), c.right) << c.light;
        EXPECT_EQ(lit(20, 39), c.bottom) << c.light;
        EXPECT_EQ(lit(0, 20), c.left) << c.light;
    }
    // A missing tone leaves its sides of the frame alone.
    Canvas canvas(40, 40);
    auto half = LTBevelBorderStyle::styleWithHighlight(UIColor::redColor(), nullptr, 2, 125, nullptr);
    // At 125 the highlight owns the top and left, so those move in by 2. The right and bottom
    // would belong to the missing shadow tone and stay put, leaving 38 by 38.
    EXPECT_EQ(drawChain(*half, CGRectMake(0, 0, 40, 40))->frame(), CGRectMake(2, 2, 38, 38));
}

TEST(BorderStyles, GradientBorderPaintsOnlyItsStroke) {
    Canvas canvas(40, 40);
    // The gradient spans the full height and shows only within the stroke. Row 1 is therefore
    // already a little off pure red, which the wide tolerance allows, and the centre stays white.
    auto chain = LTLinearGradientBorderStyle::styleWithColor1(UIColor::redColor(), UIColor::blueColor(), 4, nullptr);
    auto context = drawChain(*chain, CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(context->frame(), CGRectMake(4, 4, 32, 32));
    EXPECT_TRUE(pixelNear(canvas.at(20, 1), kRed, 40));
    EXPECT_TRUE(pixelNear(canvas.at(20, 38), kBlue, 40));
    EXPECT_TRUE(pixelNear(canvas.at(20, 20), kWhite));
}

TEST(GeometryStyles, BoxAndShapeMoveTheContentFrame) {
    // Only the padding counts: 10 + 2 + 4 = 16 wide and 10 + 1 + 3 = 14 high, and the content
    // frame shrinks by the same 6 and 4 from 50. The margin of 9 shows in neither result, and the
    // minimum of 5 by 5 is already exceeded.
    auto box = LTBoxStyle::styleWithMargin({9, 9, 9, 9}, {1, 2, 3, 4}, CGSizeMake(5, 5), 2, nullptr);
    EXPECT_EQ(measure(*box, CGSizeMake(10, 10)), CGSizeMake(16, 14));
    Canvas canvas(10, 10);
    EXPECT_EQ(drawChain(*box, CGRectMake(0, 0, 50, 50))->contentFrame(), CGRectMake(2, 1, 44, 46));

    auto arrow = LTRoundedLeftArrowShape::shapeWithRadius(ltkRounded);
    auto shape = LTShapeStyle::styleWithShape(arrow, nullptr);
    // At the end of a chain a shape measures as its insets for nothing.
    EXPECT_EQ(measure(*shape, CGSizeMake(100, 100)), CGSizeMake(0, 0));
    // With a link after it, the shape measures that link first and adds its insets for that size:
    // a height of 30 gives 5 on the left, so 40 becomes 45.
    auto sized = LTShapeStyle::styleWithShape(arrow, LTImageStyle::styleWithImage(nullptr, nullptr, 0, CGSizeMake(40, 30), nullptr));
    EXPECT_EQ(measure(*sized), CGSizeMake(45, 30));
    auto context = drawChain(*shape, CGRectMake(0, 0, 80, 30));
    EXPECT_EQ(context->contentFrame(), CGRectMake(5, 0, 75, 30));
    // The context now holds the arrow instead of its default rectangle, which is how later fills
    // and borders learn what to follow.
    EXPECT_EQ(context->shape(), arrow);
}

TEST(StateStyles, BlendAndMaskApplyOnlyToTheRestOfTheChain) {
    {
        Canvas canvas(20, 20);
        canvas->setRGBFillColor(0, 1, 0, 1);
        // Nothing follows in the chain, so the draw must leave the graphics state as it found it,
        // here the green fill colour.
        auto chain = LTBlendStyle::styleWithBlend(0, nullptr);
        drawChain(*chain, CGRectMake(0, 0, 20, 20));
        EXPECT_EQ(canvas->fillColor(), CGColor::rgb(0, 1, 0, 1));
    }
    {
        Canvas canvas(20, 20);
        canvas->setRGBFillColor(1, 0, 0, 1);
        canvas->fillRect(CGRectMake(0, 0, 20, 20));
        // Multiplying yellow by the red underneath gives red, (1 * 1, 1 * 0, 0 * 0). A normal
        // blend would leave yellow, so the result shows the mode was in force for the fill.
        auto chain = LTBlendStyle::styleWithBlend(static_cast<int>(CGBlendMode::Multiply),
                                                  LTSolidFillStyle::styleWithColor(UIColor::colorWithRed(1, 1, 0, 1), nullptr));
        drawChain(*chain, CGRectMake(0, 0, 20, 20));
        EXPECT_TRUE(pixelNear(canvas.at(10, 10), kRed));
    }
    {
        // A mask opaque in its top half only (the space under it is flipped).
        std::vector<std::uint8_t> rgba(20 * 20 * 4, 0);
        // Only the alpha byte, the fourth of each pixel, is set; the colour bytes stay 0. A row is
        // 20 * 4 = 80 bytes, the stride passed below.
        for (size_t y = 0; y < 10; ++y)
            for (size_t x = 0; x < 20; ++x) rgba[(y * 20 + x) * 4 + 3] = 255;
        auto mask = UIImage::imageWithCGImage(CGImage::createWithRGBA(20, 20, rgba.data(), 80));
        Canvas canvas(20, 20);
        auto chain = LTMaskStyle::styleWithMask(mask, LTSolidFillStyle::styleWithColor(UIColor::blueColor(), nullptr));
        drawChain(*chain, CGRectMake(0, 0, 20, 20));
        // Asks that exactly one half is painted, without saying which, so the test does not depend
        // on the direction in which the mask is applied.
        EXPECT_NE(pixelNear(canvas.at(10, 3), kBlue), pixelNear(canvas.at(10, 16), kBlue));
    }
}

TEST(ImageStyle, DrawsItsImageOrTheOwnersInTheContentFrame) {
    auto owner = make<Owner>();
    owner->image = solidImage(10, 10, kBlue);
    Canvas canvas(40, 40);
    // The style finds no image of its own, so the owner's is drawn. Mode 4 centres it at its own
    // size: 10 by 10 in 40 by 40 covers 15 to 25, which takes in (20, 20) but not (5, 5).
    auto chain = LTImageStyle::styleWithImageURL("http://forum.test/a.png", nullptr, 4, CGSizeZero, nullptr);
    drawChain(*chain, CGRectMake(0, 0, 40, 40), owner);
    EXPECT_TRUE(pixelNear(canvas.at(20, 20), kBlue));
    EXPECT_TRUE(pixelNear(canvas.at(5, 5), kWhite));

    // Measuring: a set size counts whatever the image; else the image's own size in the placing modes.
    EXPECT_EQ(measure(*LTImageStyle::styleWithImage(solidImage(5, 5, kRed), nullptr, 0, CGSizeMake(30, 20), nullptr)),
              CGSizeMake(30, 20));
    EXPECT_EQ(measure(*LTImageStyle::styleWithImage(solidImage(5, 7, kRed), nullptr, 4, CGSizeZero, nullptr)),
              CGSizeMake(5, 7));
    // Mode 1 scales the image to fit its frame, so the image's own size says nothing about the
    // room needed and the measure stays zero.
    EXPECT_EQ(measure(*LTImageStyle::styleWithImage(solidImage(5, 7, kRed), nullptr, 1, CGSizeZero, nullptr)),
              CGSizeZero);
}

TEST(ImageStyle, FindsUrlImagesThroughTheInstalledLookup) {
    auto style = LTImageStyle::styleWithImageURL("http://forum.test/avatar.png", nullptr);
    // Asked before a lookup is installed, the style answers null but does not remember it, so the
    // same object finds the image further down.
    EXPECT_EQ(style->image(), nullptr);
    const Ref<UIImage> loaded = solidImage(4, 4, kRed);
    int lookups = 0;
    // The lambda refers to locals of this test, so it must not stay installed after they are gone;
    // the last line takes it out.
    LTImageStyle::setImageForURLLookup([&](const std::string& url) -> Ref<UIImage> {
        ++lookups;
        return url == "http://forum.test/avatar.png" ? loaded : nullptr;
    });
    EXPECT_EQ(style->image(), loaded);
    EXPECT_EQ(style->image(), loaded);
    // Two reads and one lookup: a found image stays with the style, so drawing again does not
    // search again.
    EXPECT_EQ(lookups, 1) << "kept once found";
    // An URL the lookup does not know yields no image instead of failing.
    EXPECT_EQ(LTImageStyle::styleWithImageURL("http://forum.test/other.png", nullptr)->image(), nullptr);
    LTImageStyle::setImageForURLLookup(nullptr);
}
