/*
 * Draws fills and plot symbols into small bitmaps and probes single pixels, and sends fills
 * through copying and keyed archiving. Each drawing test makes its own context, so a probe sees
 * that test's drawing alone. checkerboard gives the image fills a picture whose colours tell where
 * each part landed. keep runs before the pixel probes of the tests that call it, so the PNG is
 * written even when a probe then fails. pixelAt counts rows from the top, while the bitmaps draw
 * y-up.
 */
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGradient.h"
#include "charts/CHImage.h"
#include "charts/CHPlotSymbol.h"
#include "charts/CHLineStyle.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zd {
namespace {

// Keeps what a test drew as a PNG beside the test's other output, for a
// person to look at when a probe fails.
void keep(const CGContext& context, const std::string& name) {
    // An image that can't be encoded leaves no file and fails no test: the PNG is an aid, not a
    // result.
    if (auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(context.makeImage()))) {
        // Binary mode keeps the stream from translating line-end bytes, which would corrupt a PNG
        // on some platforms.
        std::ofstream out(test::picturePath(name + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

Ref<CGImage> checkerboard() {
    // Four 4 × 4 quadrants: red, green / blue, white, so that stretching
    // blends colours only near the quadrants' borders.
    const std::uint8_t quadrants[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::uint8_t rgba[8 * 8 * 4];
    // The integer divisions pick the quadrant: for x = 5, y = 2 the index is 0 * 2 + 1 = 1, green,
    // and its four bytes go to (2 * 8 + 5) * 4 = 84 and onwards.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 4; ++k) rgba[(y * 8 + x) * 4 + k] = quadrants[(y / 4) * 2 + x / 4][k];
    // A row takes 8 pixels of 4 bytes, so 32 bytes without padding.
    return CGImage::createWithRGBA(8, 8, rgba, 32);
}

// The cast to a subclass tells which kind of fill a factory or the unarchiver gave back. Comparing
// two references tests identity, while isEqual compares content; the test relies on that
// difference throughout.
TEST(Fill, KindsCopiesAndArchives) {
    auto colour = CHFill::fillWithColor(CHColor::redColor());
    ASSERT_TRUE(cast<CHFillColor>(colour));
    // Holds only because redColor hands out one shared object and the fill keeps that object
    // rather than a copy.
    EXPECT_EQ(cast<CHFillColor>(colour)->fillColor(), CHColor::redColor());
    auto gradient = CHGradient::rainbowGradient();
    auto gradientFill = CHFill::fillWithGradient(gradient);
    ASSERT_TRUE(cast<CHFillGradient>(gradientFill));

    std::string error;
    // The archive has to carry the concrete class as well as the gradient, or this cast would give
    // null. The decoded gradient is a new object, so it is compared with isEqual.
    auto decoded = cast<CHFillGradient>(
        NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(gradientFill), &error));
    ASSERT_TRUE(decoded) << error;
    EXPECT_TRUE(decoded->fillGradient()->isEqual(gradient.get()));

    auto imageFill = CHFill::fillWithImage(CHImage::imageWithCGImage(checkerboard()));
    auto decodedImage = cast<CHFillImage>(
        NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(imageFill), &error));
    ASSERT_TRUE(decodedImage) << error;
    EXPECT_TRUE(decodedImage->fillImage()->isEqual(cast<CHFillImage>(imageFill)->fillImage().get()));

    // The base class can be archived too, and must come back as a plain CHFill, not as one of the
    // three concrete kinds.
    Value plain = NSKeyedArchiver::archivedValueWithRootObject(make<CHFill>());
    auto abstract = cast<CHFill>(NSKeyedUnarchiver::unarchiveObjectWithValue(plain));
    ASSERT_TRUE(abstract);
    EXPECT_FALSE(cast<CHFillColor>(abstract) || cast<CHFillGradient>(abstract) || cast<CHFillImage>(abstract));

    auto copy = cast<CHFillColor>(colour->copy());
    ASSERT_TRUE(copy);
    // The copy owns a colour of its own: a different object from the shared red, though equal to
    // it.
    EXPECT_NE(copy->fillColor(), CHColor::redColor());
    EXPECT_TRUE(copy->fillColor()->isEqual(CHColor::redColor().get()));
    // The base class has nothing to copy and answers null.
    EXPECT_FALSE(make<CHFill>()->copy());
}

// Painting has to set the context's fill colour to red for a moment. The blue set beforehand shows
// whether the caller's colour is put back afterwards.
TEST(Fill, ColourFillRestoresTheContext) {
    auto context = CGContext::createBitmap(10, 10);
    context->setFillColorWithColor(*CHColor::blueColor()->cgColor());
    CHFill::fillWithColor(CHColor::redColor())->fillRect(CGRectMake(0, 0, 5, 10), *context);
    EXPECT_EQ(context->fillColor(), *CHColor::blueColor()->cgColor());
    // The rectangle covers x from 0 to 5, so pixel 2 is red and pixel 7 stays transparent.
    EXPECT_EQ(context->pixelAt(2, 5), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(context->pixelAt(7, 5).a, 0);
    // A null colour paints nothing.
    CHFill::fillWithColor(CHColor::colorWithCGColor(std::nullopt))->fillRect(CGRectMake(5, 0, 5, 10), *context);
    EXPECT_EQ(context->pixelAt(7, 5).a, 0);
}

TEST(Fill, GradientPixelsFollowTheStops) {
    auto context = CGContext::createBitmap(100, 10);
    auto g = CHGradient::gradientWithBeginningColor(CHColor::blackColor(), CHColor::whiteColor());
    CHFill::fillWithGradient(g)->fillRect(CGRectMake(0, 0, 100, 10), *context);
    keep(*context, "gradient-fill");
    // Evenly from black to white, without visible bands.
    int previous = -1;
    // Black to white over 100 pixels rises by about 2.55 a pixel, so a step of up to 5 leaves room
    // for rounding but not for a band. Starting previous at -1 lets the first pixel be 0 and holds
    // it to 4 at most.
    for (size_t x = 0; x < 100; ++x) {
        int v = context->pixelAt(x, 5).r;
        EXPECT_GE(v, previous) << x;
        EXPECT_LE(v - previous, 5) << x;
        previous = v;
    }
    // The centre of pixel 50 lies at 50.5 / 100, which gives about 128.8.
    EXPECT_NEAR(context->pixelAt(50, 5).r, 128, 3);
}

// The slanted edge is the line x + y = 40. The image is stretched over the path's whole 40 × 40
// box, so its green quadrant, with x and y both above 20, falls outside the triangle.
TEST(Fill, ImageFillIsClippedToATriangle) {
    auto context = CGContext::createBitmap(40, 40);
    context->beginPath();
    context->moveToPoint(0, 0);
    context->addLineToPoint(40, 0);
    context->addLineToPoint(0, 40);
    context->closePath();
    // Clipping to the path must not outlive the call, or later drawing by the same caller would be
    // cut to the triangle.
    CGRect clipBefore = context->getClipBoundingBox();
    CHFill::fillWithImage(CHImage::imageWithCGImage(checkerboard()))->fillPathInContext(*context);
    keep(*context, "image-fill-triangle");
    EXPECT_EQ(context->getClipBoundingBox(), clipBefore);
    // y-up bitmap: the image's first rows (red, green) land at the top of
    // the triangle's box, each quadrant stretched to 20 pixels.
    EXPECT_EQ(context->pixelAt(8, 14), (RGBA8{255, 0, 0, 255}));       // upper left quadrant
    // Row 30 from the top is y = 9.5. The probes inside the triangle keep at least 8 pixels from a
    // vertical quadrant border and 6 from a horizontal one, beyond the reach of blending between
    // source pixels 5 wide.
    EXPECT_EQ(context->pixelAt(8, 30), (RGBA8{0, 0, 255, 255}));       // lower left quadrant
    EXPECT_EQ(context->pixelAt(28, 32), (RGBA8{255, 255, 255, 255}));  // lower right quadrant
    // Row 5 is y = 34.5, and 35.5 + 34.5 is well past 40.
    EXPECT_EQ(context->pixelAt(35, 5).a, 0);                           // outside the triangle
}

TEST(Fill, SymbolRow) {
    UIGraphicsSetMainScreenScale(1);
    auto context = CGContext::createBitmap(120, 20);
    // Centres 20 apart and symbols 12 wide leave gaps of 8, so neighbours can't reach each other's
    // probes.
    struct Row {
        Ref<CHPlotSymbol> symbol;
        CGFloat x;
    } row[] = {{CHPlotSymbol::rectanglePlotSymbol(), 10}, {CHPlotSymbol::ellipsePlotSymbol(), 30},
               {CHPlotSymbol::diamondPlotSymbol(), 50},   {CHPlotSymbol::starPlotSymbol(), 70},
               {CHPlotSymbol::crossPlotSymbol(), 90},     {CHPlotSymbol::plotSymbol(), 110}};
    for (const Row& r : row) {
        r.symbol->setSize(CGSizeMake(12, 12));
        r.symbol->setFill(CHFill::fillWithColor(CHColor::redColor()));
        r.symbol->renderInContext(*context, CGPointMake(r.x, 10), 1, true);
    }
    keep(*context, "symbol-row");
    EXPECT_EQ(context->pixelAt(10, 10), (RGBA8{255, 0, 0, 255}));  // rectangle centre
    // The square spans 4 to 16 in both directions, so (5, 5) lies just inside its corner.
    EXPECT_EQ(context->pixelAt(5, 5).a, 255);                      // rectangle corner
    EXPECT_EQ(context->pixelAt(30, 10), (RGBA8{255, 0, 0, 255}));  // ellipse centre
    // This is the corner of the ellipse's 12 × 12 box, which the curve doesn't reach.
    EXPECT_EQ(context->pixelAt(24, 4).a, 0);                       // outside the ellipse's corner
    EXPECT_EQ(context->pixelAt(50, 10), (RGBA8{255, 0, 0, 255}));  // diamond centre
    EXPECT_EQ(context->pixelAt(86, 10).a, 0);                      // the cross ignores its fill
    EXPECT_GT(context->pixelAt(90, 10).a, 0);                      // but strokes its lines
    // Spans the symbol's box, 104 to 116, and the margin around it.
    for (size_t x = 101; x < 120; ++x) EXPECT_EQ(context->pixelAt(x, 10).a, 0) << "kind none draws nothing";
}

} // namespace
} // namespace zd
