// What the post-row tests share: a data manager over a private folder with
// the app's style sheet, a small list screen that shows post rows through
// the thread delegate and takes their actions and thumbnail taps, and a
// post to fill it with.
#pragma once

#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/tests/NavigatorFixtures.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/text/LTStyledText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/thread/PostRowActions.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/ThreadTableViewDelegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd::test {

// The data manager of one test, in a folder of its own; gone with it.
class PostData {
public:
    PostData() {
        defaults = useFolderDefaults(folder_);
        DataManager::setServices(std::make_shared<StyleServices>());
        data = DataManager::sharedDataManager();
        data->setForumPlatform("vb38");
        data->setForumVersion("1.6.1");
        data->setLoggedIn(true);
    }
    ~PostData() {
        data = nullptr;
        endScreenTest(nullptr);
    }
    void setFontSize(int size) {
        defaults->setInteger(size, "ZD_FONT_SIZE");
        data->readPreferences();
    }
    void setShowAttachments(bool show) {
        defaults->setBool(show, "ZD_SHOW_ATTACHMENTS");
        data->readPreferences();
    }

    Ref<UserDefaults> defaults;
    Ref<DataManager> data;

private:
    TestFolder folder_{"posts"};
};

class PostsDataSource : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override {
        if (std::dynamic_pointer_cast<PostTableItem>(object)) return LTTableCellClass::of<PostTableItemCell>();
        return LTListDataSource::tableViewCellClassForObject(tableView, object);
    }
};

// Shows posts as the thread view does and notes what reaches it.
class PostsScreen : public LTTableViewController, public PostRowActions {
public:
    PostsScreen() {
        setVariableHeightRows(true);
        setTitle("Tea & cake");
    }

    void show(const std::vector<Ref<PostTableItem>>& posts) {
        std::vector<Ref<Object>> rows(posts.begin(), posts.end());
        setDataSource(make<PostsDataSource>(std::move(rows)));
    }
    // Observes the rows' thumbnail notification, as the screen that built them.
    void observeThumbnails(std::uint32_t seed) {
        Weak<PostsScreen> weak = self<PostsScreen>();
        NotificationCenter::defaultCenter().addObserver(
            self<Object>(), PostTableItem::thumbnailNotificationName(seed), [weak](const Notification& note) {
                if (auto screen = weak.lock()) screen->thumbnailTaps.push_back(note.object);
            });
    }
    PostTableItemCell* cellAt(long row) {
        return dynamic_cast<PostTableItemCell*>(tableView()->cellForRowAtIndexPath({0, row}).get());
    }

    long threadType() const override { return type; }
    bool isLoading() const override { return loading; }
    void reloadPressed() override { ++reloads; }
    void queueThreadSelected(std::int64_t postID, bool selected) override {
        actions.push_back((selected ? "tick " : "untick ") + std::to_string(postID));
    }
    void replyClicked(UIButton* sender) override { note("reply", sender); }
    void editClicked(UIButton* sender) override { note("edit", sender); }
    void likeClicked(UIButton* sender) override { note("like", sender); }
    void reportClicked(UIButton* sender) override { note("report", sender); }
    void shareClicked(UIButton* sender) override { note("share", sender); }

    long type = 0;
    int reloads = 0;
    bool loading = false;
    std::vector<std::string> actions;
    std::vector<Ref<Object>> thumbnailTaps;

protected:
    Ref<LTTableViewDelegate> createDelegate() override {
        return make<ThreadTableViewDelegate>(self<LTTableViewController>());
    }

private:
    void note(const char* what, UIButton* sender) {
        actions.push_back(std::string(what) + " " + (sender ? std::to_string(sender->tag()) : "?"));
    }
};

// A post as the thread view builds one from the add-on's entry.
inline Ref<PostTableItem> samplePost(std::int64_t id, std::string_view body = "A plain post body.") {
    auto post = PostTableItem::itemWithText("Re: cake", LTStyledText::textFromXHTML(body), "ann", "7", "Today 10:02",
                                            true, "bundle://noavatar.png", {}, {}, id);
    post->setCanPost(true);
    return post;
}

// A PostsScreen in a navigation controller on a device of the test's
// choosing, with the data manager of the test; no navigator.
struct PostsOnDevice {
    explicit PostsOnDevice(UIDeviceProfile profile,
                           UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait)
        : driver(options(profile, orientation)) {
        driver.start(make<UIApplicationDelegate>());
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        screen = make<PostsScreen>();
        navigation = make<UINavigationController>(screen);
        window->addSubview(navigation->view());
        navigation->layoutForInterfaceOrientation(orientation);
        window->makeKeyAndVisible();
    }
    ~PostsOnDevice() { window->setHidden(true); }

    void show(const std::vector<Ref<PostTableItem>>& posts) {
        screen->show(posts);
        driver.runUntilIdle();
    }

    static UITestDriver::Options options(UIDeviceProfile profile, UIInterfaceOrientation orientation) {
        UITestDriver::Options result;
        result.profile = profile;
        result.orientation = orientation;
        return result;
    }

    PostData data;
    UITestDriver driver;
    Ref<UIWindow> window;
    Ref<PostsScreen> screen;
    Ref<UINavigationController> navigation;
};

// A phone with the navigator (anything it does not know opens a
// TestWebScreen holding the address) and a PostsScreen on top.
class PostScreenTest : public NavigatorTest {
protected:
    void SetUp() override {
        data.emplace();
        NavigatorTest::SetUp();
        ClassRegistry::shared().registerInitializer("PostsScreen", "init", [] { return make<PostsScreen>(); });
        navigator->URLMap()->fromToViewControllerSelector("zd://posts", "PostsScreen", "init");
        screen = std::dynamic_pointer_cast<PostsScreen>(open("zd://posts"));
        ASSERT_TRUE(screen);
    }
    void TearDown() override {
        screen = nullptr;
        NavigatorTest::TearDown();
        data.reset();
    }

    void showPosts(const std::vector<Ref<PostTableItem>>& posts) {
        screen->show(posts);
        driver->runUntilIdle();
    }
    // The address of the screen on top, when a tap opened one.
    std::string opened() const {
        auto web = std::dynamic_pointer_cast<TestWebScreen>(navigator->topViewController());
        return web ? web->URL : std::string();
    }
    void closeOpened() {
        navigator->topViewController()->navigationController()->popViewControllerAnimated(false);
        driver->runUntilIdle();
    }

    std::optional<PostData> data;
    Ref<PostsScreen> screen;
};

} // namespace zd::test
