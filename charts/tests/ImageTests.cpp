/*
 * Checks how images are loaded from files, drawn at a scale or as tiles, and compared. Small
 * single-colour bitmaps serve as input, and their side lengths or red values tell which one was
 * used. The file test changes the global screen scale, which decides the file that is picked.
 */
#include "charts/CHExceptions.h"
#include "charts/CHImage.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zd {
namespace {

// Pixels are opaque, with green and blue left at zero, so even a red of 0 would count as inked.
Ref<CGImage> solid(size_t side, std::uint8_t red) {
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (size_t i = 0; i < side * side; ++i) {
        rgba[i * 4] = red;
        rgba[i * 4 + 3] = 255;
    }
    return CGImage::createWithRGBA(side, side, rgba.data(), side * 4);
}

// Counts pixels with any alpha at all, so it measures covered area whatever the colour.
int inked(const CGContext& context) {
    int n = 0;
    for (size_t y = 0; y < context.pixelHeight(); ++y)
        for (size_t x = 0; x < context.pixelWidth(); ++x) n += context.pixelAt(x, y).a > 0;
    return n;
}

// A failed assertion leaves this helper but not the calling test. The stream is a temporary, so
// the file is closed before the function returns.
void writePNG(const std::filesystem::path& path, const Ref<CGImage>& image) {
    auto png = UIImagePNGRepresentation(UIImage::imageWithCGImage(image));
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

TEST(Image, DoubleDensityFilesAreFoundOnSharpScreens) {
    auto dir = std::filesystem::temp_directory_path() / "charts-image-tests";
    std::filesystem::create_directories(dir);
    // The upper-case extension checks that the @2x file is found even when its extension differs
    // in case.
    writePNG(dir / "dot.PNG", solid(2, 10));
    writePNG(dir / "dot@2x.png", solid(4, 20));
    writePNG(dir / "photo.jpg", solid(3, 30));

    UIGraphicsSetMainScreenScale(2);
    auto sharp = CHImage::imageForPNGFile((dir / "dot.PNG").string());
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->scale(), 2);
    EXPECT_EQ(sharp->image()->width(), 4u);
    // With no @2x partner the plain file is used, and its scale stays 1 even on a sharp screen.
    auto other = CHImage::imageForPNGFile((dir / "photo.jpg").string());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->scale(), 1);
    EXPECT_FALSE(CHImage::imageForPNGFile((dir / "missing.png").string()));

    UIGraphicsSetMainScreenScale(1);
    auto plain = CHImage::imageForPNGFile((dir / "dot.PNG").string());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale(), 1);
    EXPECT_EQ(plain->image()->width(), 2u);
    std::filesystem::remove_all(dir);
}

TEST(Image, ScaleAndTilingWhenDrawn) {
    // A 4-pixel image of scale 2 covers 2 × 2 points in a one-pixel-per-point context.
    auto image = CHImage::imageWithCGImage(solid(4, 200), 2);
    auto context = CGContext::createBitmap(10, 10);
    image->drawInRect(CGRectMake(0, 0, 4, 4), *context);
    EXPECT_EQ(inked(*context), 4);

    auto tiled = CHImage::imageWithCGImage(solid(2, 200), 1);
    tiled->setTiled(true);
    auto tiledContext = CGContext::createBitmap(10, 10);
    // Tiles are 2 × 2, so the odd sides force clipping at the edges: exactly 7 × 5 = 35 pixels are
    // covered.
    tiled->drawInRect(CGRectMake(1, 1, 7, 5), *tiledContext);
    EXPECT_EQ(inked(*tiledContext), 35);

    EXPECT_THROW(CHImage::imageWithCGImage(solid(2, 1), 0), CHException);
    EXPECT_THROW(image->setScale(-1), CHException);
    // The refused value must leave the earlier scale in place.
    EXPECT_EQ(image->scale(), 2);
}

TEST(Image, EqualityAndHash) {
    auto pixels = solid(3, 90);
    // The two images own separate bitmaps, so equality has to come from the pixel contents.
    auto a = CHImage::imageWithCGImage(pixels), b = CHImage::imageWithCGImage(solid(3, 90));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    b->setTiled(true);
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(CHImage::imageWithCGImage(solid(3, 91)).get()));
    EXPECT_TRUE(a->isEqual(a->copy().get()));
}

} // namespace
} // namespace zd
