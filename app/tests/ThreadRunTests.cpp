// The program, headless, reads the demo forum's long thread: started as
// `make run` starts it (the application delegate, the real navigator and
// URL map), it opens the thread by its path and draws its first page. The
// picture goes to the test output folder.
#include "app/ZendrelApplicationServices.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITestDriver.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zd {
namespace {

namespace fs = std::filesystem;

TEST(ThreadRun, TheProgramOpensTheLongThreadAndDrawsIt) {
    fs::path root = fs::temp_directory_path() / ("zd-thread-run-" + std::to_string(::getpid()));
    // Process ids come round again, so a folder left under the same id is cleared first; every
    // file this test makes, the picture aside, is placed below it.
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);

    DemoForum::Options options;
    options.databasePath = (root / "demo-forum.sqlite").string();
    DemoForum forum(options);
    ASSERT_FALSE(forum.start(0).has_value());
    ZDFormDataRequest::setCentralServiceBaseURL(forum.centralURL());

    ZendrelApplication::setServices(std::make_shared<ZendrelApplicationServices>());
    auto defaults = make<UserDefaults>((root / "defaults.json").string());
    DataManager::setUserDefaults(defaults);
    {
        // The inner block makes the driver and the screen reference go away before the
        // application, the data manager and the services are released below it.
        UITestDriver driver;
        driver.start(make<ZendrelDelegate>());
        DataManager& data = *DataManager::sharedDataManager();
        // The forum is put in the cache first and made current second, so its id already has a
        // name and a base URL when it is chosen. No directory screen is walked through.
        data.cacheForumInfo(demo_seed::DirectoryForumID, demo_seed::ForumName, forum.baseURL(), "-1", Value());
        data.setCurrentForumID(demo_seed::DirectoryForumID);
        data.setForumPlatform("vb41");
        data.setForumVersion("1.7.0");

        // The cast gives null when the path opens nothing or another class, and the assertion
        // after it then prints the controllers that are there instead.
        auto screen = cast<ThreadTableViewController>(LTNavigator::navigator()->openURLAction(
            LTURLAction::actionWithURLPath("zd://threadTableView/" + std::to_string(demo_seed::BenchThreadID) +
                                           "?title=Build%20log")));
        ASSERT_TRUE(screen) << driver.viewControllerStackDescription();
        // Loaded alone is not enough, as a request may still be running. The order of the test
        // also keeps requests() from being asked before the screen is loaded.
        ASSERT_TRUE(driver.runUntil([&] { return screen->isLoaded() && !screen->requests()->isLoading(); }, 20));
        EXPECT_EQ(screen->totalPosts(), demo_seed::BenchThreadPosts);
        EXPECT_FALSE(screen->threadData().array().empty());
        driver.runFor(1.0);

        EXPECT_TRUE(driver.savePNG(test::picturePath("long-thread-app.png")));

        // The navigator is emptied while it can still be reached through the global, which is
        // cleared last.
        driver.application()->terminate();
        if (Ref<LTBaseNavigator> navigator = LTBaseNavigator::globalNavigator()) navigator->removeAllViewControllers();
        LTBaseNavigator::setGlobalNavigator(nullptr);
    }
    ZendrelApplication::releaseApplication();
    DataManager::releaseSharedDataManager();
    DataManager::setUserDefaults(nullptr);
    ZendrelApplication::setServices(nullptr);
    forum.stop();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
    fs::remove_all(root);
}

} // namespace
} // namespace zd
