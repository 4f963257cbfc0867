// ProgramScreensFixture: the program's screens driven through a headless
// application against the demo forum. startForum() starts the forum in a
// fresh test folder and makes it (or a site of its directory) the data
// manager's current forum; startProgram() starts the driver with the UI
// foundation and a global navigator, maps "zd://start" and, unless told
// otherwise, every address the program declares, and opens the start
// screen. stop() (also the tear-down) closes what is left and ends both, so
// a test may start afresh many times. Between them: open an address, settle,
// the top screen, a sheet's button, a member's login, a settings row, and
// the moderation form as the screens push it.
#pragma once

#include "app/ZendrelApplicationServices.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/popups/LTTextBarController.h"
#include "lattice/settings/SKAppSettingsViewController.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSpecifier.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/moderation/ModerationViewController.h"
#include "tools/demo-forum/DemoForum.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

// The screen a test starts from: empty, so whatever a test opens lies on top.
class ProgramStartScreen : public LTViewController {
public:
    ProgramStartScreen() { setTitle("Start"); }
};

class ProgramScreensFixture : public ::testing::Test {
public:
    struct Forum {
        std::string memberPassword = DemoForum::Options().memberPassword;
        // A site of the demo forum's directory, else the forum's own.
        std::string site;
        // The forum's engine (at version 1.7.0); empty leaves both unset.
        std::string engine;
        // Where the program goes back to on leaving the forum; empty leaves it unset.
        std::string exitURL;
        // The "ads" value of every reply (2: the lists show an ad row).
        int ads = 0;
    };
    enum class Addresses { Program, StartOnly };

    void startForum(const std::string& folderName, const Forum& setting) {
        folder.emplace(folderName);
        memberPassword = setting.memberPassword;
        DemoForum::Options options;
        options.memberPassword = setting.memberPassword;
        options.ads = setting.ads;
        ASSERT_TRUE(startDemoForum(forum, *folder, options));
        defaults = useFolderDefaults(*folder);
        DataManager& manager = data();
        manager.readPreferences();
        makeDemoForumCurrent(manager, forum->baseURL() + (setting.site.empty() ? "" : "/sites/" + setting.site));
        if (!setting.engine.empty()) {
            manager.setForumPlatform(setting.engine);
            manager.setForumVersion("1.7.0");
        }
        if (!setting.exitURL.empty()) manager.setExitURL(setting.exitURL);
        DefaultStyleSheet::install();
    }

    // StartScreen is what "zd://start" shows.
    template <typename StartScreen = ProgramStartScreen>
    void startProgram(const UITestDriver::Options& driverOptions = {}, Addresses addresses = Addresses::Program) {
        driver.emplace(driverOptions);
        driver->start(make<UIApplicationDelegate>());
        startUIFoundation(*driver->application());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        navigator->setDefaults(defaults);
        ClassRegistry::shared().registerInitializer("StartScreen", "init", [] { return make<StartScreen>(); });
        navigator->URLMap()->fromToSharedViewController("zd://start", "StartScreen");
        if (addresses == Addresses::Program) mapProgramScreens();
        mapScreens();
        open("zd://start");
    }

    void stop() {
        if (!driver) return;
        driver->runUntilIdle();
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        closeOpenViews();
        navigator->removeAllViewControllers();
        if (Ref<UIWindow> window = navigator->window()) window->setHidden(true);
        LTBaseNavigator::setGlobalNavigator(nullptr);
        navigator = nullptr;
        LTClearContentLinkTargets();
        driver->runUntilIdle();
        driver.reset();
        endDemoForum(*forum);
        folder.reset();
    }

    void TearDown() override { stop(); }

    // The current test's fatal failures so far, for a table whose rows run
    // in one test: a row that failed can end itself without ending the rest.
    static int fatalFailures() {
        const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
        int count = 0;
        for (int i = 0; i < result.total_part_count(); ++i) count += result.GetTestPartResult(i).fatally_failed();
        return count;
    }

    static DataManager& data() { return *DataManager::sharedDataManager(); }

    void logIn(const std::string& member) { logInMember(member, memberPassword); }

    Ref<UIViewController> open(const std::string& URL) {
        Ref<UIViewController> opened =
            navigator->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(false));
        settle();
        return opened;
    }

    // Serves the loop until every screen's request is answered.
    void settle() { ASSERT_TRUE(driver->runUntilIdle(120)); }

    template <typename Screen = UIViewController> Ref<Screen> top() const {
        std::vector<Ref<UIViewController>> stack = driver->viewControllerStack();
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<Screen>(stack.back());
    }

    void pressSheet(const std::string& title) {
        settle();
        ASSERT_TRUE(driver->pressSheetButton(title)) << title;
        settle();
    }

    // Scrolls the settings screen to the row titled title, wherever it lies,
    // and taps it.
    void tapSettingsRow(SKAppSettingsViewController& settings, const std::string& title) {
        SKSettingsReader& reader = *settings.settingsReader();
        for (long s = 0; s < reader.numberOfSections(); ++s)
            for (long r = 0; r < reader.numberOfRowsForSection(s); ++r)
                if (reader.specifierForIndexPath(NSIndexPath::indexPathForRow(r, s))->title() == title)
                    settings.tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(r, s),
                                                                 UITableViewScrollPositionMiddle, false);
        settle();
        ASSERT_TRUE(driver->tap(title)) << title;
        settle();
    }

    // The moderation form, made by name and pushed as the thread screen and
    // the profile make it, for the moderator with every right.
    void pushModeration(ModerationViewController::ModerationMode mode, Dictionary subject) {
        constexpr int AllModerationRights = 0xff;
        logIn(demo_seed::ModeratorName);
        ClassRegistry& registry = ClassRegistry::shared();
        moderation = std::dynamic_pointer_cast<ModerationViewController>(registry.create("ModerationViewController", "init"));
        ASSERT_TRUE(moderation);
        registry.perform(moderation, "ModerationViewController", "setModerationMode:", {Value(int(mode))});
        registry.perform(moderation, "ModerationViewController", "setPermissions:", {Value(AllModerationRights)});
        registry.perform(moderation, "ModerationViewController", "setData:", {Value(std::move(subject))});
        top()->navigationController()->pushViewController(moderation, false);
        settle();
    }

    std::optional<TestFolder> folder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
    // The last form pushModeration() pushed.
    Ref<ModerationViewController> moderation;

protected:
    // A fixture's own addresses, mapped before the start screen opens.
    virtual void mapScreens() {}
    // What a fixture's tests leave open beyond alert views, closed before
    // the screens go.
    virtual void closeOpenViews() {}

    // The toolkit's text bar opens by address; no screen of the program maps it.
    void mapTextBar() {
        ClassRegistry::shared().registerInitializer("LTTextBarController", "initWithNavigatorURL:query:",
                                                    [](std::string, Value query) { return make<LTTextBarController>(query); });
        navigator->URLMap()->fromToViewController("zd://textBar", "LTTextBarController");
    }

private:
    // As the program maps them at launch, for the screens registered so far.
    void mapProgramScreens() {
        ZendrelApplicationServices services;
        for (const URLMapRegistration& registration : ZendrelApplication::urlMapRegistrations())
            if (ClassRegistry::shared().hasClass(registration.className)) services.registerURLMapping(registration);
    }

    std::string memberPassword;
};

} // namespace zd::test
