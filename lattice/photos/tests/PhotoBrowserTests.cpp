// The photo browser on a navigation stack run by the UI test driver: the
// title and buttons for where the centre photo is, a load that shrinks the
// source under it, bars a tap hides, the grid and back, and saving the
// centre photo into the pictures folder from the demo forum.
#include "lattice/network/LTURLCache.h"
#include "lattice/photos/LTPhotoView.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/photos/LTThumbsTableViewCell.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/photos/tests/support/PhotoApp.h"
#include "lattice/photos/tests/support/TestPhotos.h"
#include "lattice/controls/LTThumbView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIToolbar.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include <unistd.h>

namespace zd {
namespace {

using test::TestPhoto;
using test::TestPhotoSource;

class PhotoBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(app);
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
    }
    Ref<LTPhotoViewController> open(const Ref<TestPhotoSource>& source, int index = 0) {
        auto browser = make<LTPhotoViewController>();
        browser->setPhotoSource(source);
        if (index > 0) browser->setCenterPhoto(source->photoAtIndex(index));
        app->navigation->pushViewController(browser, false);
        driver.runUntilIdle();
        return browser;
    }
    std::string stack() { return driver.viewControllerStackDescription(); }
    // The grid's thumbnail that shows the address.
    Ref<UIView> thumbnail(const std::string& url) {
        auto views = driver.findViews([&](const UIView& v) {
            auto* thumb = dynamic_cast<const LTThumbView*>(&v);
            return thumb && const_cast<LTThumbView*>(thumb)->thumbURL() == url;
        });
        return views.empty() ? nullptr : views.front();
    }
    static Ref<UIBarButtonItem> seeAll(const Ref<LTPhotoViewController>& browser) {
        return browser->navigationItem()->rightBarButtonItem();
    }

    UITestDriver driver;
    Ref<test::PhotoApp> app = make<test::PhotoApp>();
};

TEST_F(PhotoBrowserTest, TitleAndButtonsFollowTheCentrePhoto) {
    struct Case {
        int count, index;
        const char* title;
        bool seeAll, previous, next;
    };
    const Case cases[] = {
        {1, 0, "Holiday", false, false, false},
        {3, 0, "1 of 3", true, false, true},
        {3, 1, "2 of 3", true, true, true},
        {3, 2, "3 of 3", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " photos at " << c.index);
        auto browser = open(TestPhotoSource::withPhotos(c.count), c.index);
        EXPECT_EQ(browser->title(), c.title);
        EXPECT_EQ(seeAll(browser) != nullptr, c.seeAll);
        EXPECT_EQ(browser->previousButton()->isEnabled(), c.previous);
        EXPECT_EQ(browser->nextButton()->isEnabled(), c.next);
        EXPECT_EQ(browser->scrollView()->centerPageIndex(), c.index);
        app->navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

TEST_F(PhotoBrowserTest, NextAndPreviousPageAndLoadTheCentreAfterAPause) {
    auto source = TestPhotoSource::withPhotos(3);
    auto browser = open(source);
    driver.tap("Next");
    EXPECT_EQ(browser->centerPhotoIndex(), 1);
    EXPECT_EQ(browser->title(), "2 of 3");
    auto centre = std::dynamic_pointer_cast<LTPhotoView>(browser->scrollView()->centerPage());
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->photo(), source->photoAtIndex(1));
    driver.runFor(0.6);
    EXPECT_EQ(centre->photoVersion(), LTPhotoVersionLarge) << "the large image follows the move";
    driver.tap("Previous");
    EXPECT_EQ(browser->centerPhotoIndex(), 0);
}

TEST_F(PhotoBrowserTest, ALoadThatShrinksTheSourceMovesToItsLastPhoto) {
    auto source = TestPhotoSource::withPhotos(5);
    auto browser = open(source, 4);
    source->load(LTURLRequestCachePolicyNetwork, false);
    auto fewer = TestPhotoSource::withPhotos(3);
    source->finishLoad(fewer->photos());
    driver.runUntilIdle();
    EXPECT_EQ(browser->centerPhotoIndex(), 2);
    EXPECT_EQ(browser->centerPhoto(), source->photoAtIndex(2));
    EXPECT_EQ(browser->title(), "3 of 3");
    EXPECT_EQ(browser->scrollView()->centerPageIndex(), 2);
}

TEST_F(PhotoBrowserTest, ATapHidesTheBarsAndNewPagesComeWithoutCaptions) {
    auto browser = open(TestPhotoSource::withPhotos(4));
    driver.tapAt({160, 240});
    driver.runFor(0.6);
    EXPECT_FALSE(browser->isShowingChrome());
    EXPECT_EQ(browser->toolbar()->alpha(), 0);
    browser->nextAction();
    driver.runUntilIdle();
    auto arrived = std::dynamic_pointer_cast<LTPhotoView>(browser->scrollView()->pageAtIndex(2));
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(arrived->hidesCaption());

    driver.tapAt({160, 240});
    driver.runFor(0.3);
    EXPECT_TRUE(browser->isShowingChrome());
    EXPECT_EQ(browser->toolbar()->alpha(), 1);
}

TEST_F(PhotoBrowserTest, SeeAllOpensTheGridAndAPickedPhotoComesBackToTheBrowser) {
    auto browser = open(TestPhotoSource::withPhotos(6));
    ASSERT_TRUE(driver.tap("See All"));
    driver.runUntilIdle();
    EXPECT_EQ(stack(), "LTNavigationController > LTThumbsViewController");
    auto grid = std::dynamic_pointer_cast<LTThumbsViewController>(app->navigation->topViewController());
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->navigationItem()->rightBarButtonItem()) << "Done";
    EXPECT_TRUE(grid->navigationItem()->hidesBackButton());

    ASSERT_TRUE(driver.tap(thumbnail("test://photo4-4")));
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->topViewController(), browser);
    EXPECT_EQ(browser->centerPhotoIndex(), 4);
    EXPECT_EQ(browser->title(), "5 of 6");
}

TEST_F(PhotoBrowserTest, ABrowserOpenedFromAGridHasNoSeeAll) {
    auto grid = make<LTThumbsViewController>();
    grid->setPhotoSource(TestPhotoSource::withPhotos(6));
    app->navigation->pushViewController(grid, false);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(thumbnail("test://photo1-4")));
    driver.runUntilIdle();
    auto browser = std::dynamic_pointer_cast<LTPhotoViewController>(app->navigation->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->centerPhotoIndex(), 1);
    EXPECT_FALSE(seeAll(browser));
}

class PhotoSavingTest : public PhotoBrowserTest {
protected:
    static void SetUpTestSuite() {
        forum = new test::ProcessDemoForum("photo-saving-forum");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }
    void SetUp() override {
        PhotoBrowserTest::SetUp();
        std::filesystem::remove_all(pictures);
        std::filesystem::create_directories(pictures);
        UIImagePickerController::setPicturesDirectory(pictures.string());
    }
    void TearDown() override {
        UIImagePickerController::setPicturesDirectory("");
        std::filesystem::remove_all(pictures);
    }
    Ref<TestPhotoSource> sourceWithLarge(const std::string& url) {
        auto source = make<TestPhotoSource>();
        source->setPhotos({make<TestPhoto>(std::map<int, std::string>{{1, url}}), make<TestPhoto>(std::map<int, std::string>{{1, url}})});
        return source;
    }
    std::vector<std::filesystem::path> saved() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(pictures)) files.push_back(entry.path());
        return files;
    }

    static inline test::ProcessDemoForum* forum = nullptr;
    // A folder of this process's own: ctest runs the tests side by side.
    std::filesystem::path pictures = std::filesystem::path(::testing::TempDir()) /
                                     ("photo-saving-pictures-" + std::to_string(::getpid()));
};

TEST_F(PhotoSavingTest, SavingWritesTheDownloadedPictureOnceAndKeepsThePagesWorking) {
    auto browser = open(sourceWithLarge(forum->baseURL() + "/images/photo/3.png?w=64&h=48"));
    // A toolbar whose action button is not the first item keeps its order.
    std::vector<Ref<UIBarButtonItem>> order = browser->toolbar()->items();
    ASSERT_GT(order.size(), 1u);
    std::rotate(order.begin(), order.begin() + 1, order.end());
    browser->toolbar()->setItems(order);
    for (int round = 1; round <= 2; ++round) {
        browser->actionAction();
        driver.runUntilIdle();
        ASSERT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
        Ref<UIActionSheet> sheet = UIActionSheet::visibleActionSheets().front();
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Save to Photo Library");
        ASSERT_TRUE(driver.pressSheetButton("Cancel"));
        EXPECT_EQ(saved().size(), size_t(round - 1)) << "Cancel saves nothing";
        // The sheet reports its first button once it is gone. Told so here,
        // without serving the loop, the download is still out when the next
        // press comes.
        browser->actionSheetDidDismissWithButtonIndex(*sheet, 0);
        ASSERT_TRUE(browser->isSaving());
        // A toolbar button pressed meanwhile is served in turn. (A tap by the
        // driver would hold the loop in tracking mode, where the download
        // cannot finish, until its own time-out.)
        (round == 1 ? browser->nextButton() : browser->previousButton())->sendAction();
        ASSERT_TRUE(driver.runUntil([&] { return !browser->isSaving(); }));
        EXPECT_EQ(browser->centerPhotoIndex(), round == 1 ? 1 : 0) << "the pages answer while it downloads";
        EXPECT_EQ(browser->toolbar()->items(), order) << "the action button is back in its place";
        auto files = saved();
        ASSERT_EQ(files.size(), size_t(round)) << "a new name every time, nothing written over";
        std::optional<Error> error;
        EXPECT_TRUE(UIImage::decodeFile(files.back().string(), &error));
    }
    EXPECT_TRUE(std::filesystem::exists(pictures / "Photo 1.png"));
    EXPECT_TRUE(std::filesystem::exists(pictures / "Photo 2.png"));
}

TEST_F(PhotoSavingTest, NothingIsWrittenForAnAddressThatGivesNoPicture) {
    for (const std::string& url : {forum->baseURL() + "/images/nothing-here.png", forum->baseURL() + "/collector"}) {
        SCOPED_TRACE(url);
        auto browser = open(sourceWithLarge(url));
        browser->actionAction();
        driver.runUntilIdle();
        ASSERT_TRUE(driver.pressSheetButton("Save to Photo Library"));
        ASSERT_TRUE(driver.runUntil([&] { return !browser->isSaving(); }));
        EXPECT_TRUE(saved().empty());
        app->navigation->popViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

} // namespace
} // namespace zd
