/*
 * Checks the colour, font and image helpers against fixed expected figures. Conversions and
 * placements run through tables of cases, with the failing input printed where one loop covers
 * many. The drawing tests paint onto a white Canvas and probe pixels on both sides of an edge, so
 * they show what was clipped as well as what was painted. Each canvas has its own braces, which
 * takes it off the context stack before the next one is pushed.
 */
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTImageAdditions.h"
#include "lattice/style/tests/Canvas.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

// Each colour is converted to HSV, and the result is fed back to RGB, where it must give the
// starting components again.
TEST(ColorAdditions, ConvertsBetweenRgbAndHsv) {
    struct Case {
        CGFloat r, g, b, h, s, v;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},       {0, 0, 1, 240, 1, 1},  {0, 1, 0, 120, 1, 1},
        {1, 0, 1, 300, 1, 1},     {0, 0, 0, -1, 0, 0},   {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0.25, 0.5, 0.25, 120, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        CGFloat h, s, v;
        RGBtoHSV(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
        // Black reports hue -1, meaning no hue, so there is nothing to convert back. Grey reports
        // 0 and does make the round trip.
        if (c.h < 0) continue;
        CGFloat r, g, b;
        HSVtoRGB(&r, &g, &b, h, s, v);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_NEAR(g, c.g, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
}

TEST(ColorAdditions, HighlightAndShadowKeepHueAndAlpha) {
    const Ref<UIColor> base = UIColor::colorWithRed(0.25, 0.5, 0.25, 0.8); // hue 120, s 0.5, v 0.5
    // Highlighting takes saturation from 0.5 down to 0.2 and value from 0.5 up to 0.6; shadowing
    // takes both down to 0.3.
    const Ref<UIColor> light = highlight(*base), dark = shadow(*base);
    EXPECT_NEAR(hue(*light), 120, 1e-9);
    EXPECT_NEAR(saturation(*light), 0.2, 1e-9);
    EXPECT_NEAR(value(*light), 0.6, 1e-9);
    EXPECT_NEAR(hue(*dark), 120, 1e-9);
    EXPECT_NEAR(saturation(*dark), 0.3, 1e-9);
    EXPECT_NEAR(value(*dark), 0.3, 1e-9);
    EXPECT_DOUBLE_EQ(light->CGColor().alpha(), 0.8);

    // The arguments are added to the base: hue 120 + 120 = 240 and value 0.5 + 0.1 = 0.6.
    const Ref<UIColor> shifted = addHue(*base, 120, 0, 0.1);
    EXPECT_NEAR(hue(*shifted), 240, 1e-9);
    EXPECT_NEAR(value(*shifted), 0.6, 1e-9);
    // Grey colours carry their components over as RGB.
    const Ref<UIColor> veiled = copyWithAlpha(*UIColor::colorWithWhite(0.5, 1), 0.25);
    EXPECT_EQ(veiled->CGColor(), CGColor::rgb(0.5, 0.5, 0.5, 0.25));
}

TEST(ColorAdditions, GreyGainsNoHueWhenSaturated) {
    const Ref<UIColor> grey = UIColor::colorWithWhite(0.5, 1);
    EXPECT_EQ(hue(*grey), 0);
    // Saturating a grey makes it red rather than a colour of undefined hue.
    const std::array<CGFloat, 4> c = addHue(*grey, 0, 1, 0)->CGColor().rgba();
    // Hue 0 with saturation 1 and value 0.5 is a half-bright red, so only the first component is
    // left.
    EXPECT_NEAR(c[0], 0.5, 1e-9);
    EXPECT_NEAR(c[1], 0, 1e-9);
    EXPECT_NEAR(c[2], 0, 1e-9);
}

TEST(FontAdditions, LineHeightIsAscenderMinusDescenderPlusOne) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(ltLineHeight(*font), font->ascender() - font->descender() + 1);
    EXPECT_GT(ltLineHeight(*font), font->pointSize());
}

// The image is 100 by 50 and the box 40 by 40. Mode 1 scales by 40/100 to 40 by 20 and centres it
// at y = 10; mode 2 scales by 40/50 to 80 by 40 and centres it at x = -20. Modes 4 to 12 keep the
// image's size and pin it to the middle, an edge or a corner: in mode 8, x = 40 - 100 = -60. An
// unknown mode such as 99 fills the box.
TEST(ImageAdditions, PlacesAnImageByContentMode) {
    const Ref<UIImage> wide = solidImage(100, 50, kRed);
    const CGRect box = CGRectMake(0, 0, 40, 40);
    struct Case {
        int mode;
        CGRect expected;
    };
    const Case cases[] = {
        {0, box},
        {1, CGRectMake(0, 10, 40, 20)},
        {2, CGRectMake(-20, 0, 80, 40)},
        {3, box},
        {4, CGRectMake(-30, -5, 100, 50)},
        {5, CGRectMake(-30, 0, 100, 50)},
        {6, CGRectMake(-30, -10, 100, 50)},
        {7, CGRectMake(0, -5, 100, 50)},
        {8, CGRectMake(-60, -5, 100, 50)},
        {9, CGRectMake(0, 0, 100, 50)},
        {10, CGRectMake(-60, 0, 100, 50)},
        {11, CGRectMake(0, -10, 100, 50)},
        {12, CGRectMake(-60, -10, 100, 50)},
        {99, box},
    };
    for (const Case& c : cases) EXPECT_EQ(convertRect(*wide, box, c.mode), c.expected) << "mode " << c.mode;

    // An image of the rectangle's own size lands on it in every mode.
    const Ref<UIImage> exact = solidImage(40, 40, kRed);
    // The box starts at (5, 5) so that a mode which drops the rectangle's origin fails here.
    for (int mode = 0; mode <= 12; ++mode) EXPECT_EQ(convertRect(*exact, CGRectMake(5, 5, 40, 40), mode), CGRectMake(5, 5, 40, 40));
}

// The smaller of the two ratios must win. For 50 by 100 in 20 by 100 that is 20/50 = 0.4, giving
// 20 by 40 at y = (100 - 40) / 2 = 30. For 100 by 50 in 100 by 10 it is 10/50 = 0.2, giving 20 by
// 10 at x = 10 + (100 - 20) / 2 = 50.
TEST(ImageAdditions, AspectFitStaysInsideItsRectangle) {
    struct Case {
        size_t iw, ih;
        CGRect rect, expected;
    };
    const Case cases[] = {
        // A tall image in a narrow rectangle: fitting by height would overflow the width.
        {50, 100, CGRectMake(0, 0, 20, 100), CGRectMake(0, 30, 20, 40)},
        // A wide image in a flat rectangle: fitting by width would overflow the height.
        {100, 50, CGRectMake(10, 10, 100, 10), CGRectMake(50, 10, 20, 10)},
        {50, 100, CGRectMake(0, 0, 100, 100), CGRectMake(25, 0, 50, 100)},
    };
    for (const Case& c : cases) {
        const CGRect placed = convertRect(*solidImage(c.iw, c.ih, kRed), c.rect, 1);
        EXPECT_EQ(placed, c.expected) << c.iw << "x" << c.ih;
        // The union equals the rectangle only when the placed image does not stick out on any
        // side.
        EXPECT_EQ(CGRectUnion(placed, c.rect), c.rect);
    }
}

TEST(ImageAdditions, ClipsToTheRectangleExceptInAspectModes) {
    const Ref<UIImage> wide = solidImage(100, 50, kRed);
    {
        Canvas canvas(120, 80);
        // Centred, the image spans x 10 to 110, so the probe at x = 30 lies within the image but
        // outside the rectangle and shows the clip.
        drawInRectContentMode(*wide, CGRectMake(40, 20, 40, 40), 4); // centre: clipped
        EXPECT_TRUE(pixelNear(canvas.at(60, 40), kRed));
        EXPECT_TRUE(pixelNear(canvas.at(30, 40), kWhite));
    }
    {
        Canvas canvas(120, 80);
        // Scaled to 80 by 40, the image spans x 20 to 100: x = 30 is painted although the
        // rectangle starts at 40, and x = 10 is beyond the image.
        drawInRectContentMode(*wide, CGRectMake(40, 20, 40, 40), 2); // aspect fill: spills over
        EXPECT_TRUE(pixelNear(canvas.at(30, 40), kRed));
        EXPECT_TRUE(pixelNear(canvas.at(10, 40), kWhite));
    }
}

TEST(ImageAdditions, RoundedDrawingClipsCornersOnlyWithARadius) {
    const Ref<UIImage> square = solidImage(40, 40, kBlue);
    {
        Canvas canvas(40, 40);
        drawInRectRadiusContentMode(*square, CGRectMake(0, 0, 40, 40), 10, 0);
        EXPECT_TRUE(pixelNear(canvas.at(0, 0), kWhite));
        EXPECT_TRUE(pixelNear(canvas.at(20, 20), kBlue));
        // The middle of the top edge lies between the rounded corners, so it must stay painted.
        EXPECT_TRUE(pixelNear(canvas.at(20, 0), kBlue));
    }
    {
        Canvas canvas(40, 40);
        drawInRectRadius(*square, CGRectMake(0, 0, 40, 40), 0);
        EXPECT_TRUE(pixelNear(canvas.at(0, 0), kBlue));
    }
}

TEST(ImageAdditions, TransformResamplesToTheGivenPixels) {
    const Ref<UIImage> small = transformWidth(*solidImage(100, 50, kRed), 20, 10, false);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), CGSizeMake(20, 10));
    EXPECT_TRUE(pixelNear(small->CGImage()->pixelAt(10, 5), kRed));
    // A width of 0 yields a null image.
    EXPECT_FALSE(transformWidth(*solidImage(4, 4, kRed), 0, 10, false));
}
