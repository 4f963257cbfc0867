// The photo viewer made from a query as the URL map makes it: which photo
// it opens on, the addresses it loads (markup, schemes, the forum's
// resizer), an empty list, the in-memory collection's kinds, and a photo
// set of the demo forum opened at "zd://photoView".
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/photos/LTPhotoView.h"
#include "lattice/views/LTLabel.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UITestDriver.h"
#include "screens/photos/ListedPhotoSource.h"
#include "screens/photos/PhotoScreens.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/photos/PhotoViewController.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <optional>

namespace zd {
namespace {

// The forum that SetUp stores and then makes current; both calls must use the same number.
constexpr std::int64_t kForumID = 7;

// Builds one element of the query's "photos" list. Without a caption the key is left out, so
// initWithQuery sees null and gives the photo no caption; the thumbnail key is there even when its
// text is empty.
Value photoEntry(const std::string& image, const std::string& thumbnail = {}, const char* caption = nullptr) {
    Dictionary entry{{"image", image}, {"imageThumbnail", thumbnail}};
    if (caption) entry.set("caption", caption);
    return Value(std::move(entry));
}

// A data manager on files of its own whose current forum is at forumURL.
class ViewerFixture : public ::testing::Test {
protected:
    // The defaults are pointed at the test's own folder before the first readPreferences, so the
    // preferences come from there. The forum is stored before it is made current.
    void SetUp() override {
        testFolder.emplace("photos");
        defaults = test::useFolderDefaults(*testFolder);
        data().readPreferences();
        data().cacheForumInfo(kForumID, "Photo Forum", forumURL(), "-1", Value());
        data().setCurrentForumID(kForumID);
    }
    void TearDown() override { test::endScreenTest(nullptr, {.folder = &testFolder}); }
    // Called from SetUp rather than a constructor, so an override in a derived fixture takes
    // effect.
    virtual std::string forumURL() { return "http://forum.example"; }
    DataManager& data() { return *DataManager::sharedDataManager(); }
    // Sets both halves of the resizing decision: the build's size options and the user's switch. A
    // width or height of 0 leaves its key out, which stands for a build that does not set it. The
    // final readPreferences lets the data manager pick up the switch just written to the defaults.
    void resizeTo(int width, int height, bool remoteThumbnails) {
        Dictionary options;
        if (width) options.set("ZD_RESIZE_PHOTOS_WIDTH", std::to_string(width));
        if (height) options.set("ZD_RESIZE_PHOTOS_HEIGHT", std::to_string(height));
        data().setOptions(Value(std::move(options)));
        defaults->setBool(remoteThumbnails, "ZD_USE_REMOTE_THUMBNAILER");
        data().readPreferences();
    }

    // Optional because the folder is made in SetUp; TearDown hands it to endScreenTest.
    std::optional<test::TestFolder> testFolder;
    Ref<UserDefaults> defaults;
};

// Adds a running application with a plain delegate. The base SetUp comes first, so the forum is
// current before the application starts.
class PhotoViewerTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        driver.start(make<UIApplicationDelegate>());
    }
    UITestDriver driver;
};

// The list holds a.png, b.png inside bold tags, and a.png again, at indexes 0, 1 and 2. Asking for
// a.png matches 0 and then 2, so 2 is expected; asking for b.png works only with its tags, because
// the match is made on the text as sent.
TEST_F(PhotoViewerTest, TheQueryChoosesThePhotoToOpenOn) {
    struct Case {
        const char* name;
        std::optional<std::string> defaultImage;
        int index;
    };
    const Case cases[] = {
        {"no default", std::nullopt, 0},
        {"a default that matches nothing", "http://x.example/none.png", 0},
        {"the raw address, markup and all", "<b>http://x.example/b.png</b>", 1},
        {"two matches, the later wins", "http://x.example/a.png", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary query{{"title", "Album"},
                         {"photos", Array{photoEntry("http://x.example/a.png"), photoEntry("<b>http://x.example/b.png</b>"),
                                          photoEntry("http://x.example/a.png", {}, "again")}}};
        // The key is added only when the case has one, so "no default" tests a missing key and not
        // an empty string.
        if (c.defaultImage) query.set("default", *c.defaultImage);
        auto viewer = PhotoViewController::initWithQuery(Value(query));
        EXPECT_EQ(viewer->centerPhotoIndex(), c.index);
        // Asserted before the next line reads through it, so a missing photo ends the test instead
        // of crashing it.
        ASSERT_TRUE(viewer->centerPhoto());
        EXPECT_EQ(viewer->centerPhoto()->index(), c.index);
        // Two entries share an address, yet they remain separate photos.
        EXPECT_EQ(viewer->photoSource()->numberOfPhotos(), 3);
        EXPECT_EQ(viewer->photoSource()->title(), "Album");
    }
}

// Runs addresses through initWithQuery and reads them back from the photo, so the whole path is
// covered and not just photoAddress. In the "&" case the entity is first decoded to a plain "&"
// and then encoded as %26, while "#" becomes %23, so neither can cut the "url" parameter short.
TEST_F(PhotoViewerTest, AddressesLoseTheirMarkupLoadOnlyOverTheWebAndGoThroughTheResizerWhenAsked) {
    const std::string resizer = "http://forum.example/zendrel/image.php?w=300&h=200&url=";
    struct Case {
        const char* name;
        int width, height;
        bool remote;
        std::string address;
        std::string expected;
    };
    const Case cases[] = {
        {"no resizing", 0, 0, true, "<i>http://x.example/a.png</i>", "http://x.example/a.png"},
        {"width only", 300, 0, true, "http://x.example/a.png", "http://x.example/a.png"},
        {"remote thumbnails off", 300, 200, false, "http://x.example/a.png", "http://x.example/a.png"},
        {"resized", 300, 200, true, "http://x.example/a.png", resizer + "http%3A%2F%2Fx.example%2Fa.png"},
        {"already resized", 300, 200, true, "http://forum.example/zendrel/image.php?w=9&h=9&url=q",
         "http://forum.example/zendrel/image.php?w=9&h=9&url=q"},
        {"\"&\" and \"#\" stay inside the parameter", 300, 200, true, "https://x.example/p.php?id=1&amp;s=2#top",
         resizer + "https%3A%2F%2Fx.example%2Fp.php%3Fid%3D1%26s%3D2%23top"},
        {"a file address", 0, 0, true, "file:///etc/passwd", ""},
        {"a file address is not resized either", 300, 200, true, "file:///etc/passwd", ""},
        {"no address", 300, 200, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the viewer is made, because the addresses are worked out once, while the
        // query is read.
        resizeTo(c.width, c.height, c.remote);
        // The same address serves as image and thumbnail, so both versions checked below must
        // equal the one expected value.
        auto viewer = PhotoViewController::initWithQuery(
            Value(Dictionary{{"photos", Array{photoEntry(c.address, c.address)}}}));
        Ref<LTPhoto> photo = viewer->photoSource()->photoAtIndex(0);
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->URLForVersion(LTPhotoVersionLarge), c.expected);
        EXPECT_EQ(photo->URLForVersion(LTPhotoVersionThumbnail), c.expected);
    }
}

// Checks each kind right after create and again after fakeLoadReady. With one list there are 3
// photos; with two there are 2 held and 3 to come, so the count is 5 while the highest index is 1.
// After the take-over that index is 4 and the count is still 5.
TEST_F(PhotoViewerTest, TheCollectionsKindsTakeTheirPhotosOverAsTheySay) {
    auto photos = [](int count) {
        std::vector<Ref<LTPhoto>> list;
        for (int i = 0; i < count; ++i)
            list.push_back(make<ListedPhoto>("http://x.example/" + std::to_string(i), "", CGSizeZero));
        return list;
    };
    // The count and maxIndex differ on purpose: the first may include photos still to come, the
    // second covers only those that photoAtIndex can return.
    struct Case {
        const char* name;
        int type;
        bool second;
        int count, maxIndex;
        bool loaded;
    };
    const Case cases[] = {
        {"plain: taken over at once", 0, false, 3, 2, true},
        {"delayed: declared, not yet taken", ListedPhotoSource::DelayLoad, false, 3, -1, true},
        {"delayed and partial counts only what it has", ListedPhotoSource::DelayLoad | ListedPhotoSource::LoadPartial,
         false, 0, -1, true},
        {"a second list is still to come", 0, true, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = ListedPhotoSource::create(c.type, "t", photos(2 + (c.second ? 0 : 1)),
                                              c.second ? std::optional(photos(3)) : std::nullopt);
        EXPECT_EQ(source->numberOfPhotos(), c.count);
        EXPECT_EQ(source->maxPhotoIndex(), c.maxIndex);
        // True for each case, even with nothing taken over, because create gives photos_ a value;
        // load is what unsets it.
        EXPECT_EQ(source->isLoaded(), c.loaded);
        // A delayed source has -1 here and no photo to look at.
        if (c.maxIndex >= 0) {
            EXPECT_EQ(source->photoAtIndex(c.maxIndex)->index(), c.maxIndex);
            EXPECT_EQ(source->photoAtIndex(c.maxIndex)->photoSource(), source);
        }
        // One past the end must give null; for a delayed source that is index 0.
        EXPECT_FALSE(source->photoAtIndex(c.maxIndex + 1));
        // For the plain kind nothing is left to come, so this second take-over must leave the
        // count unchanged.
        source->fakeLoadReady();
        EXPECT_EQ(source->maxPhotoIndex() + 1, source->numberOfPhotos()) << "all taken over";
    }
    // A source told to fail keeps what it had.
    auto failing = ListedPhotoSource::create(ListedPhotoSource::DelayLoad | ListedPhotoSource::LoadError, "t", photos(2));
    failing->fakeLoadReady();
    // Still -1: the error path returns before the two waiting photos are moved across.
    EXPECT_EQ(failing->maxPhotoIndex(), -1);
}

// Makes the browser by class name and selector, as the URL map does, so a changed string in
// registerPhotoScreens shows up here. There must be no plain "init", since the browser gets its
// photos from the query.
TEST_F(PhotoViewerTest, OnlyTheQueryInitialiserIsRegistered) {
    registerPhotoScreens();
    // Filled in by the registry if creation fails, and printed with the assertion.
    Error error("", 0);
    Ref<Object> made = ClassRegistry::shared().create(
        "PhotoViewController", "initWithQuery:",
        {Value(Dictionary{{"photos", Array{photoEntry("http://x.example/a.png")}}})}, &error);
    ASSERT_TRUE(std::dynamic_pointer_cast<PhotoViewController>(made)) << error.description();
    EXPECT_FALSE(ClassRegistry::shared().hasInitializer("PhotoViewController", "init"));
}

// Builds on ViewerFixture and not PhotoViewerTest, because it needs a driver with a manual clock
// and starts it with a delegate of its own.
class EmptyPhotoSetTest : public ViewerFixture {
protected:
    static UITestDriver::Options manualClock() {
        UITestDriver::Options options;
        options.manualClock = true;
        return options;
    }
    // The options are passed at construction, so they come from a static function that needs no
    // finished fixture.
    UITestDriver driver{manualClock()};
};

// An empty list leaves the source with nothing to show, so the viewer loads it again and the
// source's two-second timer decides when the spinner gives way to the message.
TEST_F(EmptyPhotoSetTest, AnEmptyListSpinsForTwoSecondsThenSaysSo) {
    class App : public UIApplicationDelegate {
    public:
        void applicationDidFinishLaunching(UIApplication&) override {
            window = make<UIWindow>(UIScreen::mainScreen()->bounds());
            viewer = PhotoViewController::initWithQuery(Value(Dictionary{{"photos", Array{}}, {"title", "Nothing"}}));
            navigation = make<UINavigationController>(viewer);
            window->addSubview(navigation->view());
            window->makeKeyAndVisible();
        }
        // Kept as members so that the window stays alive and the test can reach the viewer after
        // launch.
        Ref<UIWindow> window;
        Ref<PhotoViewController> viewer;
        Ref<UINavigationController> navigation;
    };
    auto app = make<App>();
    driver.start(app);
    const Ref<LTPhotoView>& status = app->viewer->photoStatusView();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isHidden());
    ASSERT_TRUE(status->statusSpinner());
    EXPECT_TRUE(status->statusSpinner()->isAnimating());
    // 1.9 seconds is just inside the two-second delay, so the spinner must still be turning.
    driver.advanceClock(1.9);
    EXPECT_TRUE(status->statusSpinner()->isAnimating());
    // The clock now stands at 2.1 seconds: the timer has fired, and the load has finished with an
    // empty list.
    driver.advanceClock(0.2);
    EXPECT_FALSE(status->isHidden());
    ASSERT_TRUE(status->statusLabel());
    EXPECT_EQ(status->statusLabel()->text(), "This photo set contains no photos.");
    EXPECT_FALSE(status->statusSpinner()->isAnimating());
    EXPECT_EQ(app->viewer->title(), "Nothing");
}

// Runs against a real demo forum process, shared by the suite, so that images and the resizer
// answer over the network.
class DemoPhotoSetTest : public PhotoViewerTest {
protected:
    // Runs before the first test's SetUp, which needs the forum's address through forumURL.
    static void SetUpTestSuite() {
        forum = new test::ProcessDemoForum("photo-viewer-forum");
        // start gives a true value on failure, hence the inverted check.
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }
    std::string forumURL() override { return forum->baseURL(); }
    static inline test::ProcessDemoForum* forum = nullptr;
};

// Follows a tap on a post's picture from the mapped path to the drawn image. "default" names the
// second picture, so the browser must open at index 1 with that photo's caption.
TEST_F(DemoPhotoSetTest, APostsPhotosOpenAtThePhotoViewPathOnTheTappedOne) {
    registerPhotoScreens();
    // Turns resizing on with a size that the last size check can recognise.
    resizeTo(120, 90, true);
    LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    // The navigator is new, so the path is mapped on it directly; the class name and selector must
    // match those registered above.
    navigator->URLMap()->fromParentToViewControllerSelectorTransition("zd://photoView", {}, "PhotoViewController",
                                                                      "initWithQuery:", 0);
    // The same seed gives the same text, which lets "default" match its entry exactly.
    auto picture = [&](int seed) { return forum->baseURL() + "/images/photo/" + std::to_string(seed) + ".png"; };
    Array photos{photoEntry(picture(31), picture(31), "Found it"), photoEntry(picture(32), picture(32), "Day two"),
                 photoEntry(picture(33))};
    Ref<UIViewController> opened = navigator->openURLAction(LTURLAction::actionWithURLPath("zd://photoView")
                                                                ->applyQuery(Dictionary{{"photos", photos},
                                                                                        {"default", picture(32)}}));
    driver.runUntilIdle();
    auto viewer = std::dynamic_pointer_cast<PhotoViewController>(opened);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(navigator->topViewController(), viewer);
    // Index 1 of three photos, counted from one for the reader.
    EXPECT_EQ(viewer->title(), "2 of 3");
    auto centre = std::dynamic_pointer_cast<LTPhotoView>(viewer->scrollView()->centerPage());
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->captionLabel()->text(), "Day two");
    // Waits for the large version to finish, since a smaller one may be shown first. The photo
    // starts with a zero size, so the size checked next must come from loading.
    ASSERT_TRUE(driver.runUntil([&] { return centre->photoVersion() == LTPhotoVersionLarge && centre->isLoaded() && !centre->isLoading(); }, 10));
    // The forum's resizer drew it at the size the build asks for.
    EXPECT_EQ(viewer->centerPhoto()->size(), CGSizeMake(120, 90));
    // The screens go first, while their navigator is still the global one; the last run lets
    // pending work finish before the fixture is torn down.
    navigator->removeAllViewControllers();
    LTBaseNavigator::setGlobalNavigator(nullptr);
    driver.runUntilIdle();
}

} // namespace
} // namespace zd
