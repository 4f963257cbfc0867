// Start-up against the real navigator and URL map: the first screen is the
// home screen, and with "ZD_RESTORE_SESSION" on, the screens saved at
// background come back after a relaunch as start-up rewrites them; the
// setting changed while the program runs decides what this session saves.
#include "app/ZendrelApplicationServices.h"
#include "app/ZendrelDataServices.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/ZendrelApplication.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/home/HomeViewController.h"
#include "screens/home/PopupNoticeViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace zd {
namespace {

namespace fs = std::filesystem;

// Stands in for a forum screen until the forum screens exist.
class ForumStandIn : public LTViewController {
public:
    explicit ForumStandIn(int forumID) : forumID(forumID) {}
    int forumID;
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zd-start-up-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        ZendrelApplication::setServices(std::make_shared<ZendrelApplicationServices>());
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
    }

    void TearDown() override {
        endProgram();
        DataManager::setUserDefaults(nullptr);
        ZendrelApplication::setServices(nullptr);
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        fs::remove_all(root);
    }

    void launch() {
        driver = std::make_unique<UITestDriver>();
        driver->start(make<ZendrelDelegate>());
    }

    // The program ends (terminating, so the navigator saves); its files stay.
    void endProgram() {
        if (!driver) return;
        driver->application()->terminate();
        if (Ref<LTBaseNavigator> navigator = LTBaseNavigator::globalNavigator()) navigator->removeAllViewControllers();
        LTBaseNavigator::setGlobalNavigator(nullptr);
        driver.reset();
        ZendrelApplication::releaseApplication();
        DataManager::releaseSharedDataManager();
        defaults->synchronize();
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
    }

    // The first-run and what's-new notices have been seen: nothing covers home.
    void noticesSeen() {
        defaults->setBool(true, HomeViewController::ShownPushNoticeKey);
        defaults->setString(Bundle::main().shortVersion(), "ZD_LAST_LAUNCHED_VERSION");
    }

    fs::path root;
    Ref<UserDefaults> defaults;
    std::unique_ptr<UITestDriver> driver;
};

// As in the program: the data manager exists before the services register,
// and the services bring it the app sheet; each tint makes a new one.
TEST_F(StartUpTest, TheDataServicesInstallTheAppStyleSheet) {
    DataManager::sharedDataManager();
    DataManager::setServices(std::make_shared<ZendrelDataServices>(std::nullopt));
    Ref<LTStyleSheet> first = LTStyleSheet::globalStyleSheet();
    EXPECT_TRUE(std::dynamic_pointer_cast<DefaultStyleSheet>(first));
    DataManager::sharedDataManager()->setNavbarTint(UIColor::blackColor());
    Ref<LTStyleSheet> second = LTStyleSheet::globalStyleSheet();
    EXPECT_TRUE(std::dynamic_pointer_cast<DefaultStyleSheet>(second));
    EXPECT_NE(second, first);

    DataManager::releaseSharedDataManager();
    DataManager::setServices(nullptr);
    LTStyleSheet::setGlobalStyleSheet(nullptr);
}

TEST_F(StartUpTest, TheFirstScreenIsTheHomeScreen) {
    launch();
    EXPECT_EQ(driver->viewControllerStackDescription(),
              "LTNavigationController > HomeViewController > PopupNoticeViewController");
    auto home = std::dynamic_pointer_cast<HomeViewController>(
        LTNavigator::navigator()->URLMap()->objectForURL("zd://home"));
    ASSERT_TRUE(home);
    auto notice = std::dynamic_pointer_cast<PopupNoticeViewController>(home->modalViewController());
    ASSERT_TRUE(notice) << "the first-run notice";
    notice->okPressed();
    driver->runUntilIdle();
    EXPECT_TRUE(driver->findView("Forum Browser"));
    EXPECT_EQ(LTNavigator::navigator()->URL(), "zd://home");
    // Unknown zd:// paths reach the catch-all, whose web screen takes web
    // addresses only; the home screen stays.
    EXPECT_EQ(LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath("zd://no/such")), nullptr);
    EXPECT_TRUE(driver->savePNG((root / "screen.png").string()));
    EXPECT_GT(fs::file_size(root / "screen.png"), 0u);
}

TEST_F(StartUpTest, ASavedSessionComesBackAsStartUpRewritesIt) {
    ClassRegistry::shared().registerInitializer("ForumTabBarController", "initWithForumID:",
                                                [](int forumID) { return make<ForumStandIn>(forumID); });
    defaults->setBool(true, "ZD_RESTORE_SESSION");
    noticesSeen();
    launch();
    ASSERT_EQ(LTNavigator::navigator()->persistenceMode(), 1);
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath("zd://forumTabBar/7"));
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath("zd://settings"));
    driver->runUntilIdle();
    driver->enterBackground();
    Array saved = defaults->objectForKey(LTBaseNavigator::HistoryKey).array();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1][LTBaseNavigator::NavigatorURLKey].stringValue(), "zd://forumTabBar/7");
    EXPECT_EQ(saved[2][LTBaseNavigator::NavigatorURLKey].stringValue(), "zd://settings");

    endProgram();
    launch();
    auto forum = std::dynamic_pointer_cast<ForumStandIn>(LTNavigator::navigator()->topViewController());
    ASSERT_TRUE(forum);
    EXPECT_EQ(forum->forumID, 7);
    // Home's entry hides the bar for the forum pushed after it.
    EXPECT_TRUE(forum->navigationController()->isNavigationBarHidden());
    EXPECT_EQ(driver->viewControllerStackDescription(), "LTNavigationController > ForumStandIn");
}

// The settings screen writes the switch into the defaults as below; the
// navigator's mode follows at once, whichever thread wrote it, and the
// session is saved at background and termination, or not, as it now says.
TEST_F(StartUpTest, TheRestoreSettingDecidesWhatThisSessionSaves) {
    ClassRegistry::shared().registerInitializer("ForumTabBarController", "initWithForumID:",
                                                [](int forumID) { return make<ForumStandIn>(forumID); });
    struct Case {
        const char* what;
        bool atLaunch;
        bool turnedTo;
        bool fromAnotherThread;
    };
    const Case cases[] = {
        {"turned on", false, true, false},
        {"turned on by another thread", false, true, true},
        {"turned off", true, false, false},
        {"turned off by another thread", true, false, true},
        {"written again unchanged", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endProgram();
        fs::remove(root / "defaults.json");
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
        defaults->setBool(c.atLaunch, "ZD_RESTORE_SESSION");
        noticesSeen();
        launch();
        ASSERT_EQ(LTNavigator::navigator()->persistenceMode(), c.atLaunch ? 1 : 0);
        // What launch itself wrote is not this session's saving.
        defaults->removeObjectForKey(LTBaseNavigator::HistoryKey);

        if (c.fromAnotherThread) std::thread([&] { defaults->setBool(c.turnedTo, "ZD_RESTORE_SESSION"); }).join();
        else defaults->setBool(c.turnedTo, "ZD_RESTORE_SESSION");
        driver->runUntilIdle();
        EXPECT_EQ(LTNavigator::navigator()->persistenceMode(), c.turnedTo ? 1 : 0);

        LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath("zd://forumTabBar/7"));
        driver->runUntilIdle();
        driver->enterBackground();
        Array saved = defaults->objectForKey(LTBaseNavigator::HistoryKey).array();
        EXPECT_EQ(saved.size(), c.turnedTo ? 2u : 0u) << "saved at background";

        defaults->removeObjectForKey(LTBaseNavigator::HistoryKey);
        endProgram();
        EXPECT_EQ(defaults->objectForKey(LTBaseNavigator::HistoryKey).array().size(), c.turnedTo ? 2u : 0u)
            << "saved at termination";

        // The next start keeps what launch does with the setting as it stands.
        launch();
        auto forum = std::dynamic_pointer_cast<ForumStandIn>(LTNavigator::navigator()->topViewController());
        EXPECT_EQ(forum != nullptr, c.turnedTo) << driver->viewControllerStackDescription();
    }
}

} // namespace
} // namespace zd
