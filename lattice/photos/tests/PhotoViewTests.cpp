// The photo page: which cached version it shows first, the size a photo
// learns from its first large image, and how spinner, status and caption give way
// to each other.
#include "lattice/network/LTURLCache.h"
#include "lattice/photos/LTPhotoView.h"
#include "lattice/photos/tests/support/TestPhotos.h"
#include "lattice/views/LTLabel.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using test::TestPhoto;
using test::TestPhotoSource;

// Drives one photo page against an in-memory image cache and checks what the page reports, with no
// pixels compared. A test usually stores blank images under the URLs its photos give, sets a photo
// on the page, then asks for a preview or a particular version. The cache is shared and can
// outlive a test, so the fixture clears it before each one. Image sizes serve as labels, since
// blank pictures cannot otherwise be told apart.
class PhotoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(make<test::EmptyWindowApp>());
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
        page->setDefaultImage(placeholder);
    }
    Ref<LTPhoto> photo(int index) { return source->photoAtIndex(index); }
    // Stores under the same URL the page will ask the photo for, which makes that version count as
    // cached. The index must be one of the source's three photos, 0 to 2.
    void cache(int index, int version, CGSize size) {
        LTURLCache::sharedCache()->storeImage(test::blankImage(size), photo(index)->URLForVersion(version));
    }

    // Members are destroyed in reverse order, so the driver outlives the page and images declared
    // after it.
    UITestDriver driver;
    Ref<TestPhotoSource> source = TestPhotoSource::withPhotos(3);
    Ref<LTPhotoView> page = make<LTPhotoView>(CGRectMake(0, 0, 320, 480));
    Ref<UIImage> placeholder = test::blankImage(CGSizeMake(8, 8));
};

TEST_F(PhotoViewTest, APreviewComesFromTheBestCachedVersionOrTheNetworkWhenAllowed) {
    struct Case {
        const char* name;
        std::vector<int> cached;
        bool network;
        bool started;
        int version;
    };
    // A version of 0 means nothing was chosen. With 3 and 1 both cached, 1 is expected; with
    // nothing cached, the network row falls to 4.
    const Case cases[] = {
        {"nothing cached, no network", {}, false, false, 0},
        {"nothing cached, network", {}, true, true, 4},
        {"small cached", {3}, false, true, 3},
        {"large beats small", {3, 1}, false, true, 1},
        {"a cached thumbnail loads without the network", {4}, false, true, 4},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LTURLCache::sharedCache()->removeAll(false);
        for (int version : c.cached) cache(index % 3, version, CGSizeMake(20, 10));
        // The five rows use photos 0, 1, 2, 0, 1. Neighbouring rows never share a photo, which
        // matters because setting the same photo again keeps its image and would carry one row's
        // result into the next.
        page->setPhoto(photo(index % 3));
        EXPECT_EQ(page->loadPreview(c.network), c.started);
        EXPECT_EQ(page->photoVersion(), c.version);
        EXPECT_EQ(page->urlPath(), c.started ? photo(index % 3)->URLForVersion(c.version) : "");
        // Checked one way only: a preview that did not start must leave the page idle, while a
        // started one may be finished or still loading.
        EXPECT_TRUE(c.started || !page->isLoading());
        ++index;
    }
}

// Only the large image shows the whole photo: a thumbnail may be a square
// cut from it, and a later image of another size teaches nothing either.
TEST_F(PhotoViewTest, APhotoLearnsItsSizeFromItsFirstLargeImageOnly) {
    struct Case {
        const char* name;
        CGSize known;
        std::vector<int> shown;
        CGSize expected;
    };
    // CGSizeZero stands for a size not yet known. In the first row the large image teaches 40 by
    // 30 and the small one, 7 by 7, must not replace it; in the second, 100 by 50 survives both.
    const Case cases[] = {
        {"unknown", CGSizeZero, {LTPhotoVersionLarge, LTPhotoVersionSmall}, CGSizeMake(40, 30)},
        {"known", CGSizeMake(100, 50), {LTPhotoVersionLarge, LTPhotoVersionSmall}, CGSizeMake(100, 50)},
        {"a thumbnail", CGSizeZero, {LTPhotoVersionThumbnail}, CGSizeZero},
        {"a thumbnail, then the large", CGSizeZero, {LTPhotoVersionThumbnail, LTPhotoVersionLarge}, CGSizeMake(40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name goes into the address, so each row's photo has its own cache entries
        // although the cache is not cleared between rows.
        auto fresh = TestPhotoSource::withPhotos(1, std::string("test://") + c.name);
        Ref<LTPhoto> photo = fresh->photoAtIndex(0);
        photo->setSize(c.known);
        // Each version has a different size, so the size the photo ends up with shows which image
        // it came from.
        for (auto [version, size] : {std::pair{LTPhotoVersionLarge, CGSizeMake(40, 30)},
                                     std::pair{LTPhotoVersionSmall, CGSizeMake(7, 7)},
                                     std::pair{LTPhotoVersionThumbnail, CGSizeMake(75, 75)}})
            LTURLCache::sharedCache()->storeImage(test::blankImage(size), photo->URLForVersion(version));
        auto view = make<LTPhotoView>(CGRectMake(0, 0, 320, 480));
        view->setPhoto(photo);
        for (int version : c.shown) ASSERT_TRUE(view->loadVersion(version, /*fromNetwork=*/false));
        EXPECT_EQ(photo->size(), c.expected);
    }
}

TEST_F(PhotoViewTest, TheSamePhotoAgainKeepsItsImage) {
    cache(0, 1, CGSizeMake(20, 10));
    page->setPhoto(photo(0));
    ASSERT_TRUE(page->loadPreview(false));
    Ref<UIImage> shown = page->image();
    page->setPhoto(photo(0));
    // Compares references, so the page must still hold the very same image object.
    EXPECT_EQ(page->image(), shown);
    page->setPhoto(photo(1));
    EXPECT_EQ(page->urlPath(), "") << "another photo drops the old one's image";
}

TEST_F(PhotoViewTest, AStatusStopsTheSpinnerAndHidesTheCaptionUntilItClears) {
    page->setPhoto(photo(0));
    ASSERT_TRUE(page->captionLabel());
    EXPECT_EQ(page->captionLabel()->text(), "Caption 0");
    page->showProgress(0);
    ASSERT_TRUE(page->statusSpinner());
    EXPECT_TRUE(page->statusSpinner()->isAnimating());

    page->showStatus(std::string("No connection"));
    EXPECT_FALSE(page->statusSpinner()->isAnimating());
    EXPECT_TRUE(page->statusSpinner()->isHidden());
    EXPECT_FALSE(page->statusLabel()->isHidden());
    EXPECT_TRUE(page->captionLabel()->isHidden());
    // Forces the pending layout now, because the label's height is read on the next line.
    page->layoutIfNeeded();
    EXPECT_GT(page->statusLabel()->frame().size.height, 0);

    page->showStatus(std::nullopt);
    EXPECT_TRUE(page->statusLabel()->isHidden());
    EXPECT_FALSE(page->captionLabel()->isHidden());
}

TEST_F(PhotoViewTest, AFailedLoadKeepsThePreviewAndSaysWhy) {
    cache(0, 3, CGSizeMake(20, 10));
    page->setPhoto(photo(0));
    ASSERT_TRUE(page->loadPreview(false));
    Ref<UIImage> preview = page->image();
    page->loadImage(); // "test://" cannot load
    // The failure is reported while the driver runs, so the image and status are read after
    // loading ends.
    driver.runUntil([&] { return !page->isLoading(); });
    EXPECT_EQ(page->image(), preview);
    ASSERT_TRUE(page->statusLabel());
    // Only the presence of a message is required, which leaves its wording free to change.
    EXPECT_FALSE(page->statusLabel()->text().empty());
}

} // namespace
} // namespace zd
