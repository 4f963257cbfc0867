// Scaling and turning picked photos: pictures under the maximum both ways
// come back untouched, larger ones are redrawn upright at the scaled size,
// each of the eight orientation flags comes back standing as the image's
// own oriented drawing shows it, without a clipped edge, and a flag outside
// the eight draws the pixels as they are.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zd {
namespace {

constexpr RGBA8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// Four quadrants as stored: red top left, green top right, blue bottom
// left, white bottom right.
Ref<UIImage> quadrants(size_t width, size_t height, UIImageOrientation orientation) {
    std::vector<std::uint8_t> rgba(width * height * 4);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            bool right = x >= width / 2, bottom = y >= height / 2;
            RGBA8 c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            std::uint8_t* p = &rgba[(y * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return make<UIImage>(CGImage::createWithRGBA(width, height, rgba.data(), width * 4), 1, orientation);
}

::testing::AssertionResult near(RGBA8 actual, RGBA8 expected) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 8; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgba(" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << "," << int(actual.a) << ")";
}

TEST(ImageScaling, SmallPicturesStayAndLargeOnesComeBackUprightAtTheScaledSize) {
    struct Case {
        const char* what;
        size_t width, height;
        UIImageOrientation orientation;
        bool untouched;
        size_t outWidth, outHeight;
        RGBA8 topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"under the maximum", 500, 400, UIImageOrientation::Up, true, 500, 400, kRed, kGreen, kBlue, kWhite},
        {"under the maximum, on its side", 500, 400, UIImageOrientation::Right, true, 500, 400, kRed, kGreen, kBlue,
         kWhite},
        {"exactly the maximum wide", 640, 400, UIImageOrientation::Up, false, 640, 400, kRed, kGreen, kBlue, kWhite},
        {"larger both ways", 1600, 1200, UIImageOrientation::Up, false, 640, 480, kRed, kGreen, kBlue, kWhite},
        {"stored turned right", 1600, 1200, UIImageOrientation::Right, false, 480, 640, kBlue, kRed, kWhite, kGreen},
        {"stored turned left", 1600, 1200, UIImageOrientation::Left, false, 480, 640, kGreen, kWhite, kRed, kBlue},
        {"stored upside down", 1600, 1200, UIImageOrientation::Down, false, 640, 480, kWhite, kBlue, kGreen, kRed},
        {"mirrored", 1600, 1200, UIImageOrientation::UpMirrored, false, 640, 480, kGreen, kRed, kWhite, kBlue},
        {"mirrored upside down", 1600, 1200, UIImageOrientation::DownMirrored, false, 640, 480, kBlue, kWhite, kRed,
         kGreen},
        // Sideways and mirrored, the stored rows become the upright columns:
        // across the main diagonal for left, across the other one for right.
        {"mirrored, turned left", 1600, 1200, UIImageOrientation::LeftMirrored, false, 480, 640, kRed, kBlue, kGreen,
         kWhite},
        {"mirrored, turned right", 1600, 1200, UIImageOrientation::RightMirrored, false, 480, 640, kWhite, kGreen,
         kBlue, kRed},
        {"a flag outside the eight draws as up", 1600, 1200, static_cast<UIImageOrientation>(9), false, 640, 480, kRed,
         kGreen, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIImage> picture = quadrants(c.width, c.height, c.orientation);
        Ref<UIImage> result = scaleAndRotateImage(picture, 640);
        ASSERT_TRUE(result);
        EXPECT_EQ(result == picture, c.untouched);
        if (c.untouched) continue;
        EXPECT_EQ(result->imageOrientation(), UIImageOrientation::Up);
        const CGImage& bitmap = *result->CGImage();
        ASSERT_EQ(bitmap.width(), c.outWidth);
        ASSERT_EQ(bitmap.height(), c.outHeight);
        const size_t w = bitmap.width(), h = bitmap.height();
        EXPECT_TRUE(near(bitmap.pixelAt(w / 4, h / 4), c.topLeft));
        EXPECT_TRUE(near(bitmap.pixelAt(3 * w / 4, h / 4), c.topRight));
        EXPECT_TRUE(near(bitmap.pixelAt(w / 4, 3 * h / 4), c.bottomLeft));
        EXPECT_TRUE(near(bitmap.pixelAt(3 * w / 4, 3 * h / 4), c.bottomRight));
        // The outermost pixels too: a turn that leaves the picture short of
        // the bitmap's edge leaves them transparent.
        EXPECT_TRUE(near(bitmap.pixelAt(0, 0), c.topLeft));
        EXPECT_TRUE(near(bitmap.pixelAt(w - 1, 0), c.topRight));
        EXPECT_TRUE(near(bitmap.pixelAt(0, h - 1), c.bottomLeft));
        EXPECT_TRUE(near(bitmap.pixelAt(w - 1, h - 1), c.bottomRight));

        // The image's own oriented drawing stands the picture up the same way.
        if (int(c.orientation) > int(UIImageOrientation::RightMirrored)) continue;
        Ref<CGContext> drawn = CGContext::createImageContext(CGSizeMake(CGFloat(w), CGFloat(h)), false, 1);
        UIGraphicsPushContext(drawn);
        picture->drawInRect(CGRectMake(0, 0, CGFloat(w), CGFloat(h)));
        UIGraphicsPopContext();
        EXPECT_TRUE(near(drawn->pixelAt(w / 4, h / 4), c.topLeft));
        EXPECT_TRUE(near(drawn->pixelAt(3 * w / 4, h / 4), c.topRight));
        EXPECT_TRUE(near(drawn->pixelAt(w / 4, 3 * h / 4), c.bottomLeft));
        EXPECT_TRUE(near(drawn->pixelAt(3 * w / 4, 3 * h / 4), c.bottomRight));
    }
}

} // namespace
} // namespace zd
