// The image view against the demo forum's pictures: cached images show at
// once, a shown URL is not loaded again, the view sizes itself to the
// image, an empty URL shows the default image silently, and a broken
// address keeps what was shown and reports the failure.
#include "lattice/network/LTURLCache.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace zd {
namespace {

// Counts the delegate calls, so a test can tell a load that never began from one that ended in
// success or in failure.
class Watcher : public LTImageViewDelegate {
public:
    int started = 0, loaded = 0, failed = 0;
    void imageViewDidStartLoad(LTImageView&) override { ++started; }
    void imageViewDidLoadImage(LTImageView&, const Ref<UIImage>&) override { ++loaded; }
    void imageViewDidFailLoadWithError(LTImageView&, const Error*) override { ++failed; }
};

using EmptyApp = test::EmptyWindowApp;

class ImageViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One forum serves the whole suite, while the driver, its app and the watcher are made
        // anew for each test. ASSERT_FALSE means that a false result from start counts as success.
        forum = new test::ProcessDemoForum("image-view-forum");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }
    void SetUp() override {
        driver.start(make<EmptyApp>());
        // The cache is shared by the whole process. Without the disk and emptied here, it cannot
        // answer with a picture from an earlier test, which would upset the counts of started
        // loads.
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
    }
    // A picture of the forum's thumbnailer, w x h.
    static std::string picture(int seed, int w, int h) {
        // The inner address is put in unescaped as the last parameter. It contains no ampersand,
        // so it stays in one piece.
        return forum->baseURL() + "/zendrel/image.php?w=" + std::to_string(w) + "&h=" + std::to_string(h) +
               "&url=" + forum->baseURL() + "/images/photo/" + std::to_string(seed) + ".png";
    }
    // Views made here share the test's one watcher, so its counts are sums over them.
    Ref<LTImageView> watched(CGRect frame) {
        auto view = make<LTImageView>(frame);
        view->setDelegate(watcher);
        return view;
    }
    bool loaded(const Ref<LTImageView>& view) {
        // Both conditions are needed: a view can go on showing an earlier image while a new load
        // is under way.
        return driver.runUntil([&] { return view->isLoaded() && !view->isLoading(); });
    }

    static inline test::ProcessDemoForum* forum = nullptr;
    UITestDriver driver;
    Ref<Watcher> watcher = make<Watcher>();
};

TEST_F(ImageViewTest, ALoadedImageSizesTheViewAndLaterViewsTakeItFromTheCacheAtOnce) {
    struct Case {
        const char* what;
        CGRect frame;
        CGSize expected;
    };
    // The picture is 40 x 20, twice as wide as high. A missing side follows from the given one:
    // width 100 gives 100 * 20 / 40 = 50, height 10 gives 10 * 40 / 20 = 20.
    const Case cases[] = {
        {"zero frame takes the image's size", CGRectZero, CGSizeMake(40, 20)},
        {"a width keeps the proportion", CGRectMake(0, 0, 100, 0), CGSizeMake(100, 50)},
        {"a height keeps the proportion", CGRectMake(0, 0, 0, 10), CGSizeMake(20, 10)},
        {"a full frame stays", CGRectMake(0, 0, 30, 30), CGSizeMake(30, 30)},
    };
    const std::string url = picture(1, 40, 20);
    auto first = watched(CGRectZero);
    first->setUrlPath(url);
    ASSERT_TRUE(loaded(first));
    EXPECT_EQ(watcher->started, 1);
    for (const auto& c : cases) {
        auto view = make<LTImageView>(c.frame);
        view->setUrlPath(url);
        // The driver does not run between setting the URL and this check, so the image can only
        // have come from the cache.
        EXPECT_TRUE(view->isLoaded()) << c.what << ": shown inside setUrlPath";
        EXPECT_EQ(view->frame().size, c.expected) << c.what;
    }
    EXPECT_EQ(watcher->started, 1);
}

TEST_F(ImageViewTest, TheSameURLIsLoadedOnce) {
    auto view = watched(CGRectZero);
    const std::string url = picture(2, 30, 30);
    view->setUrlPath(url);
    view->setUrlPath(url); // while loading
    ASSERT_TRUE(loaded(view));
    view->setUrlPath(url); // while shown
    // Gives a needless second load the chance to start and report before the counts are read.
    driver.runUntilIdle();
    EXPECT_EQ(watcher->started, 1);
    EXPECT_EQ(watcher->loaded, 1);
}

TEST_F(ImageViewTest, AnEmptyURLShowsTheDefaultImageSilently) {
    UIGraphicsBeginImageContext(CGSizeMake(8, 8));
    auto placeholder = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto view = watched(CGRectMake(0, 0, 8, 8));
    view->setDefaultImage(placeholder);
    view->setUrlPath("");
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_FALSE(view->isLoaded()) << "only the default image";
    // The counts never go below 0, so a sum of 0 means that none of the three calls came.
    EXPECT_EQ(watcher->loaded + watcher->started + watcher->failed, 0);
}

TEST_F(ImageViewTest, ABrokenAddressKeepsTheImageAndReports) {
    auto view = watched(CGRectZero);
    view->setUrlPath(picture(3, 16, 16));
    ASSERT_TRUE(loaded(view));
    // Holding the first image keeps it alive, so the comparison below cannot match a new image
    // that happens to reuse its address.
    Ref<UIImage> shown = view->image();
    view->setUrlPath(forum->baseURL() + "/images/nothing-here.png");
    EXPECT_TRUE(driver.runUntil([&] { return watcher->failed == 1; }));
    EXPECT_EQ(view->image(), shown);
    EXPECT_FALSE(view->isLoading());
}

TEST_F(ImageViewTest, AnImageWithoutAreaLeavesTheFrame) {
    // The width is set and the height is open, so the view would work out the height from the
    // image's proportion. An image 0 wide has none, and the division must not reach the frame.
    auto view = make<LTImageView>(CGRectMake(0, 0, 100, 0));
    UIGraphicsBeginImageContext(CGSizeMake(0, 0));
    auto empty = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // A context of size zero may yield no image at all; one built on a null CGImage then takes its
    // place.
    view->setDefaultImage(empty ? empty : UIImage::imageWithCGImage(nullptr));
    view->setUrlPath("");
    EXPECT_EQ(view->frame().size, CGSizeMake(100, 0));
}

} // namespace
} // namespace zd
