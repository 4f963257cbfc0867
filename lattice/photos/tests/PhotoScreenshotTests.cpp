// What the browser and the grid draw, probed on the rendered screen and
// kept as PNGs: a page with its caption under the bars, a zoomed page, and
// the grid's rows of thumbnails.
#include "lattice/network/LTURLCache.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/photos/LTScrollView.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/photos/tests/support/PhotoApp.h"
#include "lattice/photos/tests/support/TestPhotos.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/tests/Canvas.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

using test::TestPhotoSource;

bool bright(RGBA8 pixel) { return pixel.r > 200 && pixel.g > 200 && pixel.b > 200; }

class PhotoScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
        driver.start(app);
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }
    // Bright pixels in a band of rows: text drawn there.
    int brightPixels(const Ref<CGContext>& screen, size_t top, size_t bottom) {
        int count = 0;
        for (size_t y = top; y < bottom; ++y)
            for (size_t x = 0; x < 320; ++x) count += bright(screen->pixelAt(x, y)) ? 1 : 0;
        return count;
    }
    Ref<LTPhotoViewController> openRedPhotos() {
        auto source = TestPhotoSource::withPhotos(3);
        for (int i = 0; i < 3; ++i)
            LTURLCache::sharedCache()->storeImage(test::solidImage(320, 240, test::kRed),
                                                  source->photoAtIndex(i)->URLForVersion(LTPhotoVersionLarge));
        auto browser = make<LTPhotoViewController>();
        browser->setPhotoSource(source);
        app->navigation->pushViewController(browser, false);
        driver.runUntilIdle();
        return browser;
    }

    UITestDriver driver;
    Ref<test::PhotoApp> app = make<test::PhotoApp>();
};

TEST_F(PhotoScreenshotTest, APageShowsItsPhotoAndItsCaptionAboveTheToolbar) {
    auto browser = openRedPhotos();
    Ref<CGContext> screen = driver.renderScreen();
    EXPECT_TRUE(driver.savePNG(test::picturePath("photo-page.png")));
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(160, 240), test::kRed, 8)) << "the photo, fitted to the width";
    EXPECT_TRUE(test::pixelNear(screen->pixelAt(160, 100), test::kBlack, 8)) << "black above the photo";
    EXPECT_GT(brightPixels(screen, 380, 436), 20) << "the caption's white text just above the toolbar";

    // Hidden bars take the caption with them.
    browser->showBars(false, false);
    driver.runUntilIdle();
    screen = driver.renderScreen();
    EXPECT_EQ(brightPixels(screen, 380, 436), 0);
}

TEST_F(PhotoScreenshotTest, ADoubleTappedPageFillsTheScreen) {
    auto browser = openRedPhotos();
    driver.tapAt({160, 240});
    driver.tapAt({160, 240});
    driver.runFor(0.5);
    ASSERT_TRUE(browser->scrollView()->zoomed());
    Ref<CGContext> screen = driver.renderScreen();
    EXPECT_TRUE(driver.savePNG(test::picturePath("photo-zoomed.png")));
    for (CGPoint p : {CGPointMake(5, 110), CGPointMake(315, 110), CGPointMake(160, 380)})
        EXPECT_TRUE(test::pixelNear(screen->pixelAt(size_t(p.x), size_t(p.y)), test::kRed, 8)) << p.x << "," << p.y;
}

TEST_F(PhotoScreenshotTest, TheGridDrawsRowsOfFourThumbnails) {
    auto source = TestPhotoSource::withPhotos(10);
    for (int i = 0; i < 10; ++i)
        LTURLCache::sharedCache()->storeImage(test::solidImage(75, 75, test::kBlue),
                                              source->photoAtIndex(i)->URLForVersion(LTPhotoVersionThumbnail));
    auto grid = make<LTThumbsViewController>();
    grid->setPhotoSource(source);
    app->navigation->pushViewController(grid, false);
    driver.runUntilIdle();
    Ref<CGContext> screen = driver.renderScreen();
    EXPECT_TRUE(driver.savePNG(test::picturePath("photo-grid.png")));
    // Rows start below the bars; thumbnails 75 wide, 4 apart.
    const size_t top = 64 + 4;
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 4; ++column) {
            const bool filled = row * 4 + column < 10;
            RGBA8 pixel = screen->pixelAt(4 + column * 79 + 37, top + row * 79 + 37);
            EXPECT_EQ(test::pixelNear(pixel, test::kBlue, 8), filled) << row << "," << column;
        }
    }
}

} // namespace
} // namespace zd
