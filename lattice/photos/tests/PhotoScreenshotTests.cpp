// What the browser and the grid draw, probed on the rendered screen and
// kept as PNGs: a page with its caption under the bars, a zoomed page, an
// album's photos paged and turned on a phone and a tablet, a zoomed photo
// turned, and the grid's rows of thumbnails.
#include "lattice/network/LTURLCache.h"
#include "lattice/photos/LTPhotoView.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/photos/LTScrollView.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/photos/tests/support/PhotoApp.h"
#include "lattice/photos/tests/support/TestPhotos.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/tests/Canvas.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zd {
namespace {

using test::TestPhotoSource;

bool bright(RGBA8 pixel) { return pixel.r > 200 && pixel.g > 200 && pixel.b > 200; }

// The box around the pixels of one colour on the screen; empty when none.
CGRect boxOf(const CGContext& shot, RGBA8 colour) {
    size_t left = shot.pixelWidth(), top = shot.pixelHeight(), right = 0, bottom = 0;
    for (size_t y = 0; y < shot.pixelHeight(); ++y)
        for (size_t x = 0; x < shot.pixelWidth(); ++x) {
            const RGBA8 pixel = shot.pixelAt(x, y);
            if (std::abs(pixel.r - colour.r) + std::abs(pixel.g - colour.g) + std::abs(pixel.b - colour.b) > 24) continue;
            left = std::min(left, x), right = std::max(right, x + 1);
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
        }
    if (right <= left || bottom <= top) return CGRectZero;
    return CGRectMake(CGFloat(left), CGFloat(top), CGFloat(right - left), CGFloat(bottom - top));
}

// The photo size fitted inside the area and centred in it.
CGRect fittedInside(CGSize photo, CGRect area) {
    const CGFloat scale = std::min(area.size.width / photo.width, area.size.height / photo.height);
    const CGSize size = CGSizeMake(photo.width * scale, photo.height * scale);
    return CGRectMake(CGRectGetMidX(area) - size.width / 2, CGRectGetMidY(area) - size.height / 2, size.width,
                      size.height);
}

class PhotoScreenshotTest : public ::testing::Test {
protected:
    explicit PhotoScreenshotTest(UITestDriver::Options options = {}) : driver(options) {}
    void SetUp() override {
        LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>());
        driver.start(app);
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
    }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }
    static UITestDriver::Options tabletDriver() {
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::tablet();
        return options;
    }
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

// An album as the forum sends it: photos of one size that no one knows
// until a photo's large image shows, and square thumbnails, which the pages
// beside the centre show first. Each photo has a colour of its own; on
// every screen the centre photo is fitted as the first was, inside the
// screen and centred, and no colour of another photo shows beside it. A
// photo whose large image does not come shows its thumbnail whole.
class AlbumPagingTest : public PhotoScreenshotTest {
protected:
    explicit AlbumPagingTest(UITestDriver::Options options = {}) : PhotoScreenshotTest(options) {}

    static constexpr RGBA8 kGreen{0, 255, 0, 255};
    const std::vector<RGBA8> colours{test::kRed, kGreen, test::kBlue};
    const CGSize photoSize = CGSizeMake(640, 480);
    const CGSize thumbnailSize = CGSizeMake(75, 75);

    void checkTheAlbumPagedAndTurned(const std::string& device) {
        auto source = TestPhotoSource::withPhotos(3, "test://album");
        auto store = [&](int index, int version, CGSize size) {
            LTURLCache::sharedCache()->storeImage(
                test::solidImage(size_t(size.width), size_t(size.height), colours[size_t(index)]),
                source->photoAtIndex(index)->URLForVersion(version));
        };
        for (int i = 0; i < 3; ++i) store(i, LTPhotoVersionThumbnail, thumbnailSize);
        store(0, LTPhotoVersionLarge, photoSize);
        auto browser = make<LTPhotoViewController>();
        browser->setPhotoSource(source);
        app->navigation->pushViewController(browser, false);
        driver.runUntilIdle();
        // The bars off, so that nothing lies over the photos.
        browser->showBars(false, false);
        driver.runUntilIdle();
        expectOnly(*browser, 0, photoSize, device + "-first");
        // The second's large image arrives when it is asked for; the
        // third's never does.
        store(1, LTPhotoVersionLarge, photoSize);

        browser->nextAction();
        settle(*browser);
        expectOnly(*browser, 1, photoSize, device + "-paged");

        driver.rotate(UIInterfaceOrientationLandscapeLeft);
        settle(*browser);
        expectOnly(*browser, 1, photoSize, device + "-turned");
        browser->nextAction();
        settle(*browser);
        expectOnly(*browser, 2, thumbnailSize, device + "-turned-paged-thumbnail");

        driver.rotate(UIInterfaceOrientationPortrait);
        browser->previousAction();
        settle(*browser);
        expectOnly(*browser, 1, photoSize, device + "-turned-back-paged");
    }

    // Until the centre page has asked for its large image, which follows a
    // move after a pause, and has it or has given up.
    void settle(LTPhotoViewController& browser) {
        EXPECT_TRUE(driver.runUntil([&] {
            auto centre = std::dynamic_pointer_cast<LTPhotoView>(browser.scrollView()->centerPage());
            return centre && centre->photoVersion() == LTPhotoVersionLarge && !centre->isLoading() &&
                   !browser.scrollView()->isAnimating();
        }));
        driver.runUntilIdle();
    }

    void expectOnly(LTPhotoViewController& browser, int index, CGSize picture, const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_EQ(browser.centerPhotoIndex(), index);
        LTScrollView& scroller = *browser.scrollView();
        Ref<CGContext> screen = driver.renderScreen();
        EXPECT_TRUE(driver.savePNG(test::picturePath("album-" + name + ".png")));
        // Worked out in the scroller's own turned space, then carried to the
        // screen's pixels, which stay upright.
        const CGRect expected = scroller.convertRectToView(fittedInside(picture, scroller.bounds()), app->window.get());
        const CGRect shown = boxOf(*screen, colours[size_t(index)]);
        // Within the pixels a scaled edge blends into the black.
        EXPECT_NEAR(shown.origin.x, expected.origin.x, 2);
        EXPECT_NEAR(shown.origin.y, expected.origin.y, 2);
        EXPECT_NEAR(shown.size.width, expected.size.width, 3);
        EXPECT_NEAR(shown.size.height, expected.size.height, 3);
        for (int other = 0; other < 3; ++other) {
            if (other == index) continue;
            EXPECT_EQ(boxOf(*screen, colours[size_t(other)]), CGRectZero) << "photo " << other << " shows";
        }
    }
};

TEST_F(AlbumPagingTest, EveryPhotoIsFittedAsTheFirstPagedAndTurnedOnAPhone) { checkTheAlbumPagedAndTurned("phone"); }

// A zoomed photo that is turned rests as one opened in the new orientation
// does: fitted, centred, alone on the screen and no longer zoomed, however
// it was zoomed and however often it turned. The centre photo is taller
// than wide, its neighbours wider than tall.
class ZoomedPhotoTurnTest : public AlbumPagingTest {
protected:
    // On the manual clock, so that a turn can come while a zoom is under way.
    explicit ZoomedPhotoTurnTest(UITestDriver::Options options = {}) : AlbumPagingTest(withManualClock(options)) {}
    static UITestDriver::Options withManualClock(UITestDriver::Options options) {
        options.manualClock = true;
        return options;
    }
    // Past every animation and the pause before the large image loads.
    void rest() { driver.advanceClock(1); }

    enum class Zoom { doubleTapped, doubleTappedStillZooming, pinchedToTheMost };
    struct Case {
        const char* name;
        // Opened upright, then turned to this before the zoom.
        UIInterfaceOrientation zoomedIn;
        Zoom zoom;
        std::vector<UIInterfaceOrientation> turns;
    };

    const CGSize centreSize = CGSizeMake(480, 640);

    // A browser of three photos at the middle one, the middle photo of one
    // size and the others of another, held in the cache.
    Ref<LTPhotoViewController> pushBrowserOfThree(const std::string& address, CGSize centre, CGSize sides) {
        auto source = TestPhotoSource::withPhotos(3, address);
        for (int i = 0; i < 3; ++i) {
            const CGSize size = i == 1 ? centre : sides;
            LTURLCache::sharedCache()->storeImage(
                test::solidImage(size_t(size.width), size_t(size.height), colours[size_t(i)]),
                source->photoAtIndex(i)->URLForVersion(LTPhotoVersionLarge));
        }
        auto browser = make<LTPhotoViewController>();
        browser->setPhotoSource(source);
        browser->setCenterPhoto(source->photoAtIndex(1));
        app->navigation->pushViewController(browser, false);
        return browser;
    }

    void checkZoomedAndTurned(const std::string& device, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            driver.rotate(UIInterfaceOrientationPortrait);
            auto browser = pushBrowserOfThree("test://zoomed-" + std::string(c.name), centreSize, photoSize);
            driver.runUntilIdle();
            browser->showBars(false, false);
            driver.rotate(c.zoomedIn);
            rest();

            LTScrollView& scroller = *browser->scrollView();
            // Off the middle, so that the zoom moves the photo's edges unevenly.
            const CGRect screen = app->window->bounds();
            const CGPoint point = CGPointMake(CGRectGetMidX(screen) - screen.size.width / 5,
                                              CGRectGetMidY(screen) - screen.size.height / 6);
            if (c.zoom == Zoom::pinchedToTheMost) {
                driver.pinch(point, 10, 150);
                rest();
                ASSERT_NEAR(scroller.zoomScale(), scroller.maximumZoomScale(), 0.01);
            } else {
                driver.tapAt(point);
                driver.tapAt(point);
                if (c.zoom == Zoom::doubleTapped) {
                    rest();
                } else {
                    driver.advanceClock(0.1);
                    ASSERT_TRUE(scroller.isAnimating()) << "turned before the zoom ends";
                }
            }
            ASSERT_TRUE(scroller.zoomed());

            for (UIInterfaceOrientation turn : c.turns) driver.rotate(turn);
            rest();
            EXPECT_FALSE(scroller.zoomed());
            EXPECT_EQ(scroller.pageEdges(), UIEdgeInsets{});
            auto centre = std::dynamic_pointer_cast<LTPhotoView>(scroller.centerPage());
            ASSERT_TRUE(centre);
            EXPECT_FALSE(centre->hidesExtras()) << "a fitted photo shows its caption again";
            expectOnly(*browser, 1, centreSize, device + "-zoomed-" + c.name);

            app->navigation->popViewControllerAnimated(false);
            driver.runUntilIdle();
        }
    }
};

TEST_F(ZoomedPhotoTurnTest, AZoomedPhotoTurnedRestsAsOneOpenedTurnedOnAPhone) {
    const auto portrait = UIInterfaceOrientationPortrait, left = UIInterfaceOrientationLandscapeLeft,
               right = UIInterfaceOrientationLandscapeRight;
    checkZoomedAndTurned("phone", {
                                      {"double-tapped", portrait, Zoom::doubleTapped, {left}},
                                      {"to-the-most", portrait, Zoom::pinchedToTheMost, {right}},
                                      {"still-zooming", portrait, Zoom::doubleTappedStillZooming, {left}},
                                      {"there-and-back", portrait, Zoom::doubleTapped, {left, portrait}},
                                      {"in-landscape", left, Zoom::pinchedToTheMost, {portrait}},
                                  });
}

// A zoomed photo keeps its zoom and the spot a person looks at while the
// bars hide and show again: a tap toggles them, and with the status bar
// the scroller grows and shrinks by its height.
class ZoomedPhotoTapTest : public ZoomedPhotoTurnTest {
protected:
    explicit ZoomedPhotoTapTest(UITestDriver::Options options = {}) : ZoomedPhotoTurnTest(options) {}

    struct Zoom {
        CGFloat scale;
        // The spot of the photo at the middle of the scroller, as a
        // fraction of the photo's width and height.
        CGPoint spot;
    };

    static Zoom zoomOf(LTScrollView& scroller) {
        auto centre = scroller.centerPage();
        const CGRect view = scroller.bounds();
        const CGPoint middle =
            scroller.convertPointToView(CGPointMake(CGRectGetMidX(view), CGRectGetMidY(view)), centre.get());
        const CGSize size = centre->bounds().size;
        return {scroller.zoomScale(), CGPointMake(middle.x / size.width, middle.y / size.height)};
    }

    // A tall photo, which fills the height and so is fitted anew to a
    // taller scroller, and a wide one, which fills the width.
    void checkTheZoomHoldsThroughTaps(const std::string& device) {
        for (const CGSize size : {centreSize, photoSize}) {
            SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
            auto browser = pushBrowserOfThree("test://tapped-" + std::to_string(int(size.width)), size, size);
            rest();
            LTScrollView& scroller = *browser->scrollView();
            const CGRect screen = app->window->bounds();
            const CGPoint point = CGPointMake(CGRectGetMidX(screen) - screen.size.width / 5,
                                              CGRectGetMidY(screen) - screen.size.height / 6);
            driver.tapAt(point);
            driver.tapAt(point);
            rest();
            ASSERT_TRUE(scroller.zoomed());
            const Zoom zoomed = zoomOf(scroller);
            const CGFloat heightWithBars = scroller.bounds().size.height;
            struct Tap {
                const char* name;
                bool barsHidden;
            };
            for (const Tap tap : {Tap{"bars hidden", true}, Tap{"bars shown again", false}}) {
                SCOPED_TRACE(tap.name);
                driver.tapAt(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)));
                rest();
                ASSERT_EQ(browser->isShowingChrome(), !tap.barsHidden);
                const std::string shot = "zoomed-tapped-" + device + "-" + std::to_string(int(size.width)) + "-" +
                                         (tap.barsHidden ? "bars-hidden" : "bars-shown") + ".png";
                EXPECT_TRUE(driver.savePNG(test::picturePath(shot)));
                // Without the status bar the scroller is taller.
                EXPECT_EQ(scroller.bounds().size.height > heightWithBars, tap.barsHidden);
                const Zoom now = zoomOf(scroller);
                EXPECT_NEAR(now.scale, zoomed.scale, 0.001);
                EXPECT_NEAR(now.spot.x, zoomed.spot.x, 0.001);
                EXPECT_NEAR(now.spot.y, zoomed.spot.y, 0.001);
            }
            app->navigation->popViewControllerAnimated(false);
            driver.runUntilIdle();
        }
    }
};

TEST_F(ZoomedPhotoTapTest, AZoomedPhotoKeepsItsZoomAsTheBarsHideAndShowOnAPhone) {
    checkTheZoomHoldsThroughTaps("phone");
}

class AlbumPagingOnTabletTest : public AlbumPagingTest {
protected:
    AlbumPagingOnTabletTest() : AlbumPagingTest(tabletDriver()) {}
};

TEST_F(AlbumPagingOnTabletTest, EveryPhotoIsFittedAsTheFirstPagedAndTurnedOnATablet) {
    checkTheAlbumPagedAndTurned("tablet");
}

class ZoomedPhotoTurnOnTabletTest : public ZoomedPhotoTurnTest {
protected:
    ZoomedPhotoTurnOnTabletTest() : ZoomedPhotoTurnTest(tabletDriver()) {}
};

TEST_F(ZoomedPhotoTurnOnTabletTest, AZoomedPhotoTurnedRestsAsOneOpenedTurnedOnATablet) {
    const auto portrait = UIInterfaceOrientationPortrait, upsideDown = UIInterfaceOrientationPortraitUpsideDown,
               left = UIInterfaceOrientationLandscapeLeft, right = UIInterfaceOrientationLandscapeRight;
    checkZoomedAndTurned("tablet", {
                                       {"double-tapped", portrait, Zoom::doubleTapped, {left}},
                                       {"to-the-most", upsideDown, Zoom::pinchedToTheMost, {right}},
                                       {"still-zooming", right, Zoom::doubleTappedStillZooming, {upsideDown}},
                                       {"there-and-back", left, Zoom::doubleTapped, {portrait, left}},
                                       {"all-the-way-round", portrait, Zoom::doubleTapped, {left, upsideDown, right}},
                                   });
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

class ZoomedPhotoTapOnTabletTest : public ZoomedPhotoTapTest {
protected:
    ZoomedPhotoTapOnTabletTest() : ZoomedPhotoTapTest(tabletDriver()) {}
};

TEST_F(ZoomedPhotoTapOnTabletTest, AZoomedPhotoKeepsItsZoomAsTheBarsHideAndShowOnATablet) {
    checkTheZoomHoldsThroughTaps("tablet");
}

} // namespace
} // namespace zd
