// Start-up through the application delegate on a headless application: the
// launch sequence's order, the saved history as push payloads rewrite it (a
// table), the lifecycle hooks, and the push road to the central service of
// the demo forum. A recorder stands in for the navigator, the loader and the
// rating prompt and notes what start-up asks of them, and in what state
// (StartUpTests runs start-up against the real navigator).
#include "app/Branding.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/LaunchHistory.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/security/Keychain.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zd {
namespace {

namespace fs = std::filesystem;

// The demo forum gives its members this password and storePushAccount saves the same one, so the
// login kept in the keychain matches what the forum accepts.
constexpr const char* PushPassword = "launch-test-push";

// Builds the saved form of a navigator history: an array in the order given, one dictionary per
// screen, holding only its URL. Tests use it as input and, where a launch must leave the history
// alone, as the expected value too.
Value history(std::initializer_list<const char*> urls) {
    Array entries;
    for (const char* url : urls) entries.push_back(Dictionary{{NavigatorURLKey, url}});
    return entries;
}

// Stands in for the subsystems above the core and writes down what
// start-up asks of them, with the state the data manager is in by then.
class Recorder : public ApplicationServices, public DataManagerServices {
public:
    // The cast makes the argument fit %llu whatever type std::uint64_t is on the platform. The
    // comparison tells something only when the saved preference differs from its default: a test
    // saves ZD_RESTORE_SESSION as true and expects true, which holds here only if the preferences
    // were read by then.
    void setLoaderMaxContentLength(std::uint64_t length) override {
        log.push_back(format("loader limit %llu", static_cast<unsigned long long>(length)));
        preferencesReadFirst = DataManager::sharedDataManager()->pRestoreSession() == restoreSessionExpected;
    }
    void removeAllCachedResponses(bool fromDisk) override { log.push_back(fromDisk ? "cache emptied, disk too" : "cache emptied"); }
    void setSupportsShakeToReload(bool on) override { log.push_back(format("shake to reload %d", on)); }
    void setHideCopyLink(bool hide) override { log.push_back(format("hide copy link %d", hide)); }
    void setPersistenceMode(int mode) override { log.push_back(format("persistence %d", mode)); }
    // The cookies are counted at the moment of the call, because a count taken after the launch
    // could not tell whether they came back before or after the session was made.
    Ref<SocialNetSession> makeSocialNetSession(const std::string& id) override {
        log.push_back("social session " + id);
        cookiesAtSocialSession = HTTPCookieStorage::shared().cookies().size();
        return make<LoginReturn>();
    }
    void registerURLMapping(const URLMapRegistration& registration) override {
        log.push_back("map " + std::string(registration.pattern));
    }
    void ratingPromptAppLaunched(bool significant, const std::string& name, const std::string& id) override {
        log.push_back(format("rating launch %d %s %s", significant, name.c_str(), id.c_str()));
        historyAtRatingPrompt = DataManager::userDefaults().objectForKey(NavigatorHistoryKey);
    }
    void ratingPromptAppEnteredForeground(bool significant, const std::string& name, const std::string& id) override {
        log.push_back(format("rating foreground %d %s %s", significant, name.c_str(), id.c_str()));
    }
    // The return value steers the rest of start-up: false lets it go on to open home, true makes
    // this the last entry in the log.
    bool restoreViewControllers() override {
        log.push_back("restore");
        notePush();
        return restoreYieldsScreen;
    }
    // Notes push again, so after a launch that both restores and opens home, the recorded push
    // state is the one seen here.
    void openURLAction(const std::string& url, bool animated) override {
        log.push_back(format("open %s animated %d", url.c_str(), animated));
        notePush();
    }

    class LoginReturn : public SocialNetSession {
    public:
        bool handleOpenURL(const std::string& url) override { return url.starts_with("sn"); }
    };

    std::vector<std::string> log;
    bool restoreSessionExpected = false;
    bool restoreYieldsScreen = false;
    bool preferencesReadFirst = false;
    size_t cookiesAtSocialSession = 0;
    Value historyAtRatingPrompt;
    // The push account was asked of the keychain: read already, or on its way.
    bool pushAccountAsked = false;
    UIRemoteNotificationType pushTypesRequested = UIRemoteNotificationTypeNone;

private:
    // Works out whether push had started, without waiting for the keychain. If no read is pending,
    // the callback runs at once and clears the flag, and tryingToUsePush decides; if one is
    // pending, the flag is still true. The flag is shared because the callback may run after this
    // method has returned, when a local would be gone.
    void notePush() {
        DataManager& data = *DataManager::sharedDataManager();
        auto onItsWay = std::make_shared<bool>(true);
        // At once when no read is on its way.
        data.afterPushAccountRead([onItsWay] { *onItsWay = false; });
        pushAccountAsked = *onItsWay || data.tryingToUsePush();
        pushTypesRequested = UIApplication::sharedApplicationPointer()->enabledRemoteNotificationTypes();
    }
};

// Gives each test its own directory, defaults file and recorder. launch and endProgram may be
// called in turn several times in one test to play restarts: the defaults, the recorder and the
// forum stay, while the application and the data manager are let go.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's files; anything left under the same name is removed first.
        root = fs::temp_directory_path() / ("zd-launch-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("ZENDREL_DOCUMENTS_DIR", (root / "documents").c_str(), 1);
        // The cookie storage is shared by the whole process, so cookies from an earlier test would
        // otherwise be counted in cookiesAtSocialSession.
        HTTPCookieStorage::shared().removeAllCookies();
        DataManager::setServices(recorder);
        ZendrelApplication::setServices(recorder);
        defaults = make<UserDefaults>((root / "defaults.json").string());
        DataManager::setUserDefaults(defaults);
    }

    void TearDown() override {
        // Comes first because ending the program still uses the defaults and may call the
        // services, both of which are taken away below. It also runs for tests that never launched
        // or have already ended the program; resetting an empty driver does nothing.
        endProgram();
        if (forum) forum->stop();
        DataManager::setUserDefaults(nullptr);
        DataManager::setServices(nullptr);
        ZendrelApplication::setServices(nullptr);
        HTTPCookieStorage::shared().removeAllCookies();
        ::unsetenv("ZENDREL_DOCUMENTS_DIR");
        fs::remove_all(root);
    }

    // The program starts: the platform launches the delegate.
    void launch(Value launchOptions = {}) {
        UITestDriver::Options options;
        options.launchOptions = std::move(launchOptions);
        // A relaunch must call endProgram first: this assignment builds the new driver before it
        // destroys the old one, so two would exist at once.
        driver = std::make_unique<UITestDriver>(options);
        driver->start(make<ZendrelDelegate>());
    }

    // The program ends; its files stay.
    void endProgram() {
        // The driver goes before the application and the data manager it works with. The defaults
        // are written out last, so that anything these steps put there reaches the file.
        driver.reset();
        ZendrelApplication::releaseApplication();
        DataManager::releaseSharedDataManager();
        defaults->synchronize();
    }

    // The cast holds because launch starts the driver with no other kind of delegate. It needs a
    // running driver, so call it only between launch and endProgram.
    ZendrelDelegate& delegate() { return static_cast<ZendrelDelegate&>(*driver->application()->delegate()); }
    // Needs no launch: several tests store logins or cache forums through it before the
    // application exists.
    DataManager& data() { return *DataManager::sharedDataManager(); }
    Value savedHistory() const { return defaults->objectForKey(NavigatorHistoryKey); }

    // Call it before launch, so that the central service's address already points at the demo
    // forum when push registers. A failed assertion leaves only this helper, not the test that
    // called it.
    void startDemoForum() {
        DemoForum::Options options;
        options.databasePath = (root / "demo-forum.sqlite").string();
        options.memberPassword = PushPassword;
        forum = std::make_unique<DemoForum>(options);
        ASSERT_FALSE(forum->start(0).has_value());
        ZDFormDataRequest::setCentralServiceBaseURL(forum->centralURL());
    }

    // Until the work handed to the keychain's thread so far has been done
    // and its answers served on the main loop.
    static void waitForKeychain() {
        // Capturing this local by reference is sound because the loop below does not leave the
        // function until the callback on the main loop has set it.
        bool drained = false;
        Keychain::runInBackground([&drained] { performOnMainThread([&drained] { drained = true; }); });
        while (!drained) RunLoop::main().runMode(DefaultRunLoopMode, 1, true);
    }

    // Saves the account under the name the demo forum's seed data uses, so the same login serves
    // the keychain and the central service.
    void storePushAccount() {
        std::optional<Error> error;
        data().credentials().storePushAccount({demo_seed::PushAccountName, PushPassword}, &error);
        ASSERT_FALSE(error) << error->description();
    }

    fs::path root;
    // One object is registered both as the data manager's services and as the application's, so
    // calls from either side land in a single log and their order can be compared.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Ref<UserDefaults> defaults;
    std::unique_ptr<UITestDriver> driver;
    std::unique_ptr<DemoForum> forum;
};

// Seeds the preference, a history of three screens, one cookie and the push account, then compares
// the whole log, so that an extra, missing or misplaced call fails the test.
TEST_F(LaunchTest, TheLaunchRunsInItsOrder) {
    defaults->setBool(true, "ZD_RESTORE_SESSION");
    defaults->setObject(history({"zd://home", "zd://forumTabBar/5", "zd://threadTableView/105"}), NavigatorHistoryKey);
    defaults->setObject(Dictionary{{"cookies", Array{Dictionary{{"Name", "zdsession"},
                                                                {"Value", "kept"},
                                                                {"Domain", "127.0.0.1"},
                                                                {"Path", "/"}}}}},
                        "ZD_COOKIES");
    storePushAccount();
    recorder->restoreSessionExpected = true;

    launch();

    // The limit is 32 * 1024 * 1024 = 33554432.
    std::vector<std::string> expected{"loader limit 33554432", "cache emptied, disk too", "shake to reload 0", "persistence 1",
                                      "social session " + std::string(ZendrelApplication::SocialNetApplicationID)};
    // The expected patterns are read from the registration table itself, so this checks that they
    // are mapped in the table's order and at this point of the launch, not which patterns there
    // are.
    for (const URLMapRegistration& registration : ZendrelApplication::urlMapRegistrations())
        expected.push_back("map " + std::string(registration.pattern));
    expected.push_back(format("rating launch 1 Zendrel %s", StoreApplicationID));
    expected.push_back("restore");
    expected.push_back("open zd://home animated 0");
    EXPECT_EQ(recorder->log, expected);

    EXPECT_TRUE(recorder->preferencesReadFirst) << "the preferences are read before anything else";
    EXPECT_EQ(recorder->cookiesAtSocialSession, 1u) << "the cookies are back before the social-network session";
    EXPECT_EQ(recorder->historyAtRatingPrompt, (Array{homeHistoryEntry(), Dictionary{{NavigatorURLKey, "zd://forumTabBar/5"}}}))
        << "the history is rewritten before the rating prompt hears of the launch";
    EXPECT_TRUE(recorder->pushAccountAsked) << "push starts before the screens open";
    EXPECT_TRUE(data().tryingToUsePush()) << "once the keychain has answered";
    EXPECT_EQ(recorder->pushTypesRequested,
              UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound | UIRemoteNotificationTypeAlert);
    EXPECT_EQ(data().options()["ZD_BRANDED_FORUM_ID"].string(), "0") << "the branding options arrived first";
}

TEST_F(LaunchTest, APushPayloadOpensItsForumOnlyWhenTheStoreHasItsAddress) {
    Value saved = history({"zd://home", "zd://forumTabBar/5", "zd://threadTableView/105"});
    Value pushHistory = Array{homeHistoryEntry(), Dictionary{{NavigatorURLKey, "zd://forumTabBar/7--1"}}};
    struct Case {
        const char* name;
        Value payload;
        Value expectedHistory;
        bool restored;
    };
    // Forum 7 as a number and as text must give the same history. The other payloads must leave
    // the saved three screens as they were, even the thread that a launch with restoring on would
    // drop.
    const Case cases[] = {
        {"known forum", Dictionary{{"f", 7}}, pushHistory, true},
        {"known forum as text", Dictionary{{"f", "7"}}, pushHistory, true},
        {"forum without an address", Dictionary{{"f", 8}}, saved, false},
        {"unknown forum", Dictionary{{"f", 99}}, saved, false},
        {"payload without a forum", Dictionary{{"aps", Dictionary{}}}, saved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up afresh for each case: the previous launch may have rewritten the history, its
        // data manager has been released, and the recorder's log runs on across launches.
        defaults->setObject(saved, NavigatorHistoryKey);
        data().cacheForumInfo(7, "Seven", "http://127.0.0.1:1", "-1", Value());
        data().cacheForumInfo(8, "Eight", "", "-1", Value());
        recorder->log.clear();

        launch(Dictionary{{UIApplicationLaunchOptionsRemoteNotificationKey, c.payload}});
        EXPECT_EQ(savedHistory(), c.expectedHistory);
        EXPECT_EQ(ZendrelApplication::application()->overrideRestore(), c.restored);
        bool asked = std::find(recorder->log.begin(), recorder->log.end(), "restore") != recorder->log.end();
        EXPECT_EQ(asked, c.restored) << "restoring is off, so only a push forum restores";
        EXPECT_EQ(recorder->log.back(), "open zd://home animated 0") << "nothing was restored, so home opens";
        endProgram();
    }
}

TEST_F(LaunchTest, ARestoredScreenIsWhereStartUpEnds) {
    defaults->setBool(true, "ZD_RESTORE_SESSION");
    recorder->restoreSessionExpected = true;
    recorder->restoreYieldsScreen = true;
    launch();
    EXPECT_EQ(recorder->log.back(), "restore");
    // With no history saved beforehand, the rewrite still leaves one entry, home.
    EXPECT_EQ(savedHistory(), Value(Array{homeHistoryEntry()}));
}

TEST_F(LaunchTest, TheLifecycleReachesTheDataManager) {
    launch();
    recorder->log.clear();
    HTTPCookieStorage::shared().setCookie(*HTTPCookie::fromProperties(
        Dictionary{{"Name", "zdsession"}, {"Value", "later"}, {"Domain", "127.0.0.1"}, {"Path", "/"}}));

    driver->enterBackground();
    Value archived = defaults->objectForKey("ZD_COOKIES");
    ASSERT_EQ(archived["cookies"].size(), 1u);
    EXPECT_EQ(archived["cookies"].at(0)["Value"].string(), "later");

    // Written straight to the defaults, past the running data manager, so that 25 can only show up
    // there if coming to the foreground reads the preferences again.
    defaults->setInteger(25, "ZD_POSTS_PER_PAGE");
    driver->enterForeground();
    EXPECT_EQ(recorder->log, (std::vector<std::string>{format("rating foreground 1 Zendrel %s", StoreApplicationID)}));
    EXPECT_EQ(data().pPostsPerPage(), 25) << "the preferences are read again";

    // The archive still holds one cookie from going to the background. Emptying the storage first
    // means a count of 0 can only come from a second save at termination.
    HTTPCookieStorage::shared().removeAllCookies();
    driver->application()->terminate();
    EXPECT_EQ(defaults->objectForKey("ZD_COOKIES")["cookies"].size(), 0u) << "termination saves the cookies too";

    EXPECT_TRUE(delegate().applicationHandleOpenURL(*driver->application(), "sn187340516620943://authorize#token"));
    EXPECT_FALSE(delegate().applicationHandleOpenURL(*driver->application(), "https://example.org/"));
}

TEST_F(LaunchTest, AFailedPushRegistrationIsShown) {
    launch();
    // The delegate is called directly, as the platform would on a failure. The error's own
    // description, "no token", must follow the fixed text.
    delegate().applicationDidFailToRegisterForRemoteNotificationsWithError(
        *driver->application(), Error::withDescription("UIApplicationErrorDomain", 3000, "no token"));
    auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "Error");
    EXPECT_EQ(alerts.front()->message(), "Zendrel was not able to register with the push notification service.  "
                                         "Please try again later. no token");
}

// A restart finds the keyring locked, and here (no display for the keyring's
// prompt) it stays locked: the window says so, once, however many reads
// follow, and start-up goes on without the push account.
TEST_F(LaunchTest, AKeyringThatStaysLockedIsToldOnceInTheWindow) {
    // Must come before the lock, since a locked keyring takes no new login.
    storePushAccount();
    // With --print-reply the command waits for the service's answer, so the keyring is locked
    // before the launch begins. A non-zero exit status stops the test here.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    launch();
    EXPECT_FALSE(data().tryingToUsePush());
    EXPECT_FALSE(data().credentials().pushAccount()) << "a second read, which must not be told again";
    ASSERT_TRUE(driver->runUntil([] { return !UIAlertView::visibleAlertViews().empty(); }, 60));
    // Lets everything still queued run before counting, so that a second alert on its way would be
    // seen.
    driver->runUntilIdle();
    auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "Keyring Locked");
    EXPECT_EQ(alerts.front()->message(),
              "The keyring stayed locked, so saved logins can't be read or saved until Zendrel starts again.");
}

TEST_F(LaunchTest, ThePushAccountRegistersThisDeviceWithTheCentralService) {
    startDemoForum();
    storePushAccount();
    launch();
    // Registration goes over the network after launch has returned, so the test serves the loop
    // until the forum has heard of a device, for 20 seconds at most.
    ASSERT_TRUE(driver->runUntil([&] { return !forum->pushDevices().empty(); }, 20));
    std::vector<DemoForum::PushDevice> devices = forum->pushDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].accountName, demo_seed::PushAccountName);
    EXPECT_TRUE(devices[0].active);
    ASSERT_EQ(data().deviceToken().size(), 32u) << "a random token of this installation";
    EXPECT_EQ(devices[0].token, DataManager::deviceTokenDescription(data().deviceToken()));
    EXPECT_TRUE(data().usingPush());
    EXPECT_EQ(data().pushUserName(), demo_seed::PushAccountName);

    // The next launch registers the same token.
    Data token = data().deviceToken();
    endProgram();
    launch();
    ASSERT_TRUE(driver->runUntil([&] { return data().usingPush(); }, 20));
    EXPECT_EQ(data().deviceToken(), token);
    driver->runUntilIdle();
    // The device count stays at 1 because the second launch registered under the token the forum
    // already knew.
    EXPECT_EQ(forum->pushDevices().size(), 1u);

    data().logoutPush();
    // The data manager gives up push at once; the keychain is checked only after the loop has come
    // to rest.
    EXPECT_FALSE(data().tryingToUsePush());
    driver->runUntilIdle();
    EXPECT_FALSE(data().credentials().pushAccount().has_value());
}

TEST_F(LaunchTest, WithoutAPushAccountOrWithPushHiddenNothingIsSent) {
    startDemoForum();
    launch();
    // A token arrives even without a push account, so waiting for it shows that registration got
    // this far before the test checks that push stayed unused.
    ASSERT_TRUE(driver->runUntil([&] { return !data().deviceToken().empty(); }, 20));
    EXPECT_FALSE(data().usingPush());
    EXPECT_FALSE(data().tryingToUsePush());

    storePushAccount();
    data().setOptions(Dictionary{{"ZD_HIDE_PUSH_NOTIFICATIONS", true}});
    // Hands over a token directly, with an account now stored, so that the hidden option alone can
    // stop it. Five bytes cannot be confused with the 32-byte token of an installation.
    data().initPushWithToken(Data{1, 2, 3, 4, 5});
    EXPECT_NE(data().deviceToken(), (Data{1, 2, 3, 4, 5})) << "hidden push does not even keep the token";
    EXPECT_FALSE(data().usingPush());
    driver->runUntilIdle();
    EXPECT_TRUE(forum->pushDevices().empty());
}

TEST_F(LaunchTest, LeavingAForumsLoginClearsOnlyThatForumsCredentials) {
    data().cacheForumInfo(7, "Seven", "http://127.0.0.1:1", "-1", Value());
    data().cacheForumInfo(8, "Eight", "http://127.0.0.1:2", "-1", Value());
    KeychainCredentials keychain = data().credentials();
    keychain.storeForumCredentials("7", {"demo", "seven-secret"});
    keychain.storeForumCredentials("8", {"demo", "eight-secret"});

    data().setCurrentForumID(7);
    data().clearCredentialsForCurrentForum();
    // The clear is done on the keychain's thread, so reading before it has drained could still
    // find the old login.
    waitForKeychain();
    EXPECT_FALSE(keychain.forumCredentials("7").isComplete());
    EXPECT_EQ(keychain.forumCredentials("8").password, "eight-secret");

    data().setCurrentForumID(std::nullopt);
    data().clearCredentialsForCurrentForum(); // no current forum: nothing to clear
    // Waits although nothing should have been queued, so that a clear started by mistake would
    // have taken effect before the check.
    waitForKeychain();
    EXPECT_TRUE(keychain.forumCredentials("8").isComplete());
}

} // namespace
} // namespace zd
