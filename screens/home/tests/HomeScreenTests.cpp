// The home screen against the demo forum: the first launch and a damaged
// favourites list, opening icons, polling two sites for unread counts and
// reporting them to the push account, deleting icons, favourites added and
// removed elsewhere, the Refresh button's icons, returns to the foreground,
// editing, leaving a forum, opening a forum whose server is stopped and
// then back, and the launcher's shape on each device.
#include "screens/home/HomeViewController.h"

#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/network/LTURLCache.h"
#include "net/NKNetworkQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/PopupNoticeViewController.h"
#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace zd::test {
namespace {

namespace seed = demo_seed;

constexpr const char* MemberPassword = "home-test-member";
// The directory lists its forums in seeding order: the site with the
// member's extra unread messages is the fourth.
constexpr std::int64_t ExtraUnreadForumID = 4;
constexpr std::int64_t NoLoginForumID = 5;
constexpr const char* NoLoginSiteKey = "north-ridge";
constexpr std::int64_t SubforumID = seed::WoodworkingForumID;

class OtherScreen : public LTViewController {
public:
    OtherScreen() { setTitle("Other"); }
};

class HomeScreenTest : public ::testing::Test {
protected:
    // Before SetUp: the device the driver plays.
    UITestDriver::Options driverOptions;

    void SetUp() override {
        testFolder.emplace("home");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        ASSERT_TRUE(startDemoForum(forum, *testFolder, options));
        HomeViewController::setSupportForumURL(forum->baseURL());

        defaults = useFolderDefaults(*testFolder);
        // The notices are tested elsewhere; here they would cover the screen.
        defaults->setBool(true, HomeViewController::ShownPushNoticeKey);
        defaults->setString(Bundle::main().shortVersion(), preference_keys::LastLaunchedVersion);
        data().readPreferences();
        DefaultStyleSheet::install();

        driver = std::make_unique<UITestDriver>(driverOptions);
        driver->start(make<UIApplicationDelegate>());
        LTBaseNavigator::setGlobalNavigator(make<LTNavigator>());
        navigator = LTNavigator::navigator();
        registerScreens();
    }

    void TearDown() override {
        // The sites' logins and the push account, while the data manager runs.
        auto forgetAccounts = [] {
            for (const char* id : {"1", "4", "5"}) data().credentials().clearForumCredentials(id);
            data().logoutPush();
        };
        endScreenTest(driver, forum.get(), {.navigator = &navigator, .folder = &testFolder, .extras = forgetAccounts});
    }

    static DataManager& data() { return *DataManager::sharedDataManager(); }

    std::string siteAddress(const std::string& key) const { return forum->baseURL() + "/sites/" + key; }

    // A favourite as the screen stores it.
    static Value favorite(std::int64_t forumID, const std::string& name, const std::string& URL, int page, int pos,
                          const char* subforum = nullptr) {
        Dictionary entry{{"forumName", name}, {"forumURL", URL}, {"forumID", forumID}};
        if (subforum) entry.set("subforumID", subforum);
        entry.set("page", page);
        entry.set("pos", pos);
        return entry;
    }

    // Forum 1 (the demo forum, whole and one sub-forum), the site with more
    // unread messages and one without a stored login.
    void storeTwoSites() {
        data().cacheForumInfo(1, seed::ForumName, forum->baseURL(), "-1," + std::to_string(SubforumID), Value());
        data().cacheForumInfo(ExtraUnreadForumID, "Kiln and Wheel", siteAddress(seed::SiteUnreadKey), "-1", Value());
        data().cacheForumInfo(NoLoginForumID, "North Ridge", siteAddress(NoLoginSiteKey), "-1", Value());
        defaults->setObject(Array{favorite(0, "Forum Browser", "", 0, 0),
                                  favorite(1, seed::ForumName, forum->baseURL(), 0, 1),
                                  favorite(NoLoginForumID, "North Ridge", siteAddress(NoLoginSiteKey), 0, 2),
                                  favorite(1, "Woodworking", forum->baseURL(), 0, 3, "5"),
                                  favorite(ExtraUnreadForumID, "Kiln and Wheel", siteAddress(seed::SiteUnreadKey),
                                           0, 4)},
                            HomeViewController::FavoritesKey);
        const Credentials member{seed::MemberName, MemberPassword};
        data().credentials().storeForumCredentials("1", member);
        data().credentials().storeForumCredentials(std::to_string(ExtraUnreadForumID), member);
    }

    void usePush(const std::string& name = seed::PushAccountName) {
        data().credentials().storePushAccount({name, MemberPassword});
        data().initPushWithToken(Data{0x0a, 0x1b, 0x2c, 0x3d});
        settle();
        ASSERT_TRUE(data().usingPush());
    }

    Ref<HomeViewController> openHome() {
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
        settle();
        auto home = std::dynamic_pointer_cast<HomeViewController>(navigator->URLMap()->objectForURL("zd://home"));
        EXPECT_TRUE(home);
        if (home) waitForPoll(*home);
        return home;
    }

    void settle() { ASSERT_TRUE(driver->runUntilIdle()); }

    // Until the poll cycle and its "push" are over: the button is back.
    void waitForPoll(HomeViewController& home) {
        EXPECT_TRUE(driver->runUntil(
            [&] { return home.queue()->requestsCount() == 0 && rightButton(home) != "activity"; }, 20));
        settle();
    }

    std::vector<Ref<LTLauncherItem>> items(HomeViewController& home) const {
        std::vector<Ref<LTLauncherItem>> all;
        for (const LTLauncherView::Page& page : home.launcherView()->pages()) all.insert(all.end(), page.begin(), page.end());
        return all;
    }

    std::vector<std::string> titles(HomeViewController& home) const {
        std::vector<std::string> all;
        for (const Ref<LTLauncherItem>& item : items(home)) all.push_back(item->title());
        return all;
    }

    std::vector<int> badges(HomeViewController& home) const {
        std::vector<int> all;
        for (const Ref<LTLauncherItem>& item : items(home)) all.push_back(item->badgeNumber());
        return all;
    }

    // The add-on requests with this command, in order.
    std::vector<Value> requests(const std::string& command) const {
        std::vector<Value> found;
        for (const Value& fields : forum->requests())
            if (fields["cmd"].stringValue() == command) found.push_back(fields);
        return found;
    }

    Array storedFavorites() const { return defaults->objectForKey(HomeViewController::FavoritesKey).array(); }

    std::string rightButton(HomeViewController& home) const {
        const Ref<UIBarButtonItem>& item = home.navigationItem()->rightBarButtonItem();
        if (!item) return "none";
        return item->customView() ? "activity" : item->label();
    }

    static std::string alerts() {
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }

    std::optional<TestFolder> testFolder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    std::unique_ptr<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;

private:
    void registerScreens() {
        registerHomeScreens();
        ClassRegistry::shared().registerInitializer("OtherScreen", "init", [] { return make<OtherScreen>(); });
        const Ref<LTURLMap>& map = navigator->URLMap();
        map->fromToViewController("zd://other", "OtherScreen");
        using Kind = URLMapRegistration::Kind;
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            if (!ClassRegistry::shared().hasClass(r.className)) continue;
            if (r.kind == Kind::Shared) map->from(r.pattern, {}, r.className, r.selector);
            else if (r.kind == Kind::ViewController)
                map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
        }
    }
};

// ---- Favourites kept and rebuilt

TEST_F(HomeScreenTest, TheFirstLaunchBringsTheDefaultIconsAndKeepsTheOtherForums) {
    defaults->removeObjectForKey(HomeViewController::ShownPushNoticeKey);
    data().cacheForumInfo(7, "Kept Forum", "http://kept.example", "-1,3", Value());
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);

    EXPECT_EQ(titles(*home), (std::vector<std::string>{"Forum Browser", "Settings", "Zendrel Support"}));
    EXPECT_EQ(home->launcherView()->pages().size(), 1u);
    std::vector<Ref<LTLauncherItem>> icons = items(*home);
    EXPECT_FALSE(icons[0]->canDelete());
    EXPECT_FALSE(icons[1]->canDelete());
    EXPECT_TRUE(icons[2]->canDelete());
    EXPECT_EQ(icons[0]->URL(), "zd://categoryBrowser");
    EXPECT_EQ(icons[1]->URL(), "zd://settings");
    EXPECT_EQ(icons[2]->URL(), "zd://forumTabBar/1");
    ASSERT_TRUE(icons[2]->rawImage()) << "the support forum's own icon";

    Value support = data().getForumInfoForForumID(1);
    EXPECT_EQ(support["name"].stringValue(), "Zendrel Support");
    EXPECT_EQ(support["forumURL"].stringValue(), forum->baseURL());
    EXPECT_EQ(support["favs"].stringValue(), "-1");
    EXPECT_TRUE(support["iconData"].isData());
    EXPECT_EQ(data().getForumInfoForForumID(7)["favs"].stringValue(), "-1,3") << "a lost list takes no forum";
    EXPECT_EQ(storedFavorites().size(), 3u);

    // The first time the screen shows, the first-run notice comes over it, once.
    auto notice = std::dynamic_pointer_cast<PopupNoticeViewController>(home->modalViewController());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->type(), PopupNoticeViewController::FirstRun);
    EXPECT_TRUE(defaults->boolForKey(HomeViewController::ShownPushNoticeKey));
    notice->okPressed();
    settle();
    EXPECT_FALSE(home->modalViewController());
    EXPECT_EQ(rightButton(*home), "Refresh");
    EXPECT_TRUE(driver->savePNG(test::picturePath("home-phone.png")));
}

// The demo forum stands in for the support forum: start-up stores forum 1
// under the forum's own name, as the directory lists it, and the support
// icon ("Zendrel Support") opens it under that name, as a restored session
// does; neither the first launch's icons, a tap nor a fetched picture write
// the icon's name over it. A forum the store does not hold takes the
// icon's name.
TEST_F(HomeScreenTest, TheSupportIconOpensItsForumUnderTheNameTheStoreHolds) {
    defaults->removeObjectForKey(HomeViewController::FavoritesKey);
    data().cacheForumInfo(1, seed::ForumName, forum->baseURL(), "-1", Value());
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    auto name = [&] { return data().getForumInfoForForumID(1)["name"].stringValue(); };
    EXPECT_EQ(name(), seed::ForumName) << "the first launch's icons";

    std::vector<Ref<LTLauncherItem>> icons = items(*home);
    ASSERT_EQ(icons.size(), 3u);
    ASSERT_EQ(icons[2]->title(), "Zendrel Support");
    ASSERT_TRUE(driver->tap("Refresh"));
    waitForPoll(*home);
    EXPECT_EQ(name(), seed::ForumName) << "the fetched picture";
    EXPECT_TRUE(data().getForumInfoForForumID(1)["iconData"].isData());

    home->launcherViewDidSelectItem(*home->launcherView(), *icons[2]);
    settle();
    EXPECT_EQ(name(), seed::ForumName) << "the tap";
    EXPECT_EQ(data().getForumInfoForForumID(1)["forumURL"].stringValue(), forum->baseURL());

    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
    settle();
    data().nukeForumInfo();
    home->launcherViewDidSelectItem(*home->launcherView(), *icons[2]);
    settle();
    EXPECT_EQ(name(), "Zendrel Support") << "a forum the store lacks";
}

TEST_F(HomeScreenTest, ADamagedListPutsMisplacedIconsLastAndBadIconsShowTheStandIn) {
    Data picture = *FileManager::contentsOfFile(Bundle::main().pathForResource("support", "png"));
    Value badBytes = favorite(7, "Bad Bytes", "http://bad.example", 0, 1);
    badBytes.set("forumIcon", Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    Value goodBytes = favorite(8, "Good Bytes", "http://good.example", 0, 2);
    goodBytes.set("forumIcon", picture);
    defaults->setObject(Array{favorite(0, "Forum Browser", "", 0, 0), badBytes, goodBytes,
                              favorite(9, "Far Page", "http://far.example", 1000000, 0),
                              favorite(10, "Bad Place", "http://place.example", 0, 40),
                              favorite(11, "Negative", "http://negative.example", -2, -1), Value("not a favourite")},
                        HomeViewController::FavoritesKey);
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);

    EXPECT_EQ(titles(*home), (std::vector<std::string>{"Forum Browser", "Bad Bytes", "Good Bytes", "Far Page",
                                                       "Bad Place", "Negative"}));
    std::vector<Ref<LTLauncherItem>> icons = items(*home);
    EXPECT_FALSE(icons[1]->rawImage());
    EXPECT_EQ(icons[1]->image(), "bundle://no-icon.png");
    ASSERT_TRUE(icons[2]->rawImage());
    EXPECT_EQ(icons[2]->image(), "");
    EXPECT_LE(icons[2]->rawImage()->CGImage()->width(), static_cast<size_t>(HomeViewController::IconSize));

    // Saved where they now are.
    Array stored = storedFavorites();
    ASSERT_EQ(stored.size(), 6u);
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i]["page"].integerValue(), 0) << i;
        EXPECT_EQ(stored[i]["pos"].integerValue(), static_cast<std::int64_t>(i)) << i;
        EXPECT_EQ(stored[i]["favs"].stringValue(), "-1") << "no forum record: the whole forum";
    }
}

// ---- Opening icons and leaving a forum

TEST_F(HomeScreenTest, OpeningIconsStoresOnlyRealForumsAndSettingsOpensNothingYet) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    data().setExitURL("zd://elsewhere");
    const std::string stackBefore = driver->viewControllerStackDescription();

    std::vector<Ref<LTLauncherItem>> icons = items(*home);
    home->launcherViewDidSelectItem(*home->launcherView(), *icons[0]);
    settle();
    EXPECT_TRUE(data().getForumInfoForForumID(0).isNull()) << "the directory is no forum";
    EXPECT_EQ(data().exitURL(), "zd://home");

    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
    settle();
    auto settingsEntry = make<LTLauncherItem>("Settings", "bundle://settings.png", "zd://settings", false);
    settingsEntry->setRawData(favorite(-1, "Settings", "", 0, 1));
    home->launcherViewDidSelectItem(*home->launcherView(), *settingsEntry);
    settle();
    EXPECT_TRUE(data().getForumInfoForForumID(-1).isNull());
    EXPECT_EQ(driver->viewControllerStackDescription(), stackBefore) << "no settings screen yet";

    // A forum's icon keeps the record's favourites as they are, and the
    // name and address start-up stored (the forum on another port after a
    // restart) win over those the icon was saved with.
    data().cacheForumInfo(1, "Renamed", "http://moved.example", "-1,5", Value());
    home->launcherViewDidSelectItem(*home->launcherView(), *icons[1]);
    settle();
    Value record = data().getForumInfoForForumID(1);
    EXPECT_EQ(record["name"].stringValue(), "Renamed");
    EXPECT_EQ(record["forumURL"].stringValue(), "http://moved.example");
    EXPECT_EQ(record["favs"].stringValue(), "-1,5");
}

TEST_F(HomeScreenTest, BackPressedLogsOutOfTheForumAndComesHome) {
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://other"));
    settle();
    data().setCurrentForumID(1);
    data().setLoggedIn(true);
    data().setLoggedInUsername(seed::MemberName);

    auto live = std::dynamic_pointer_cast<HomeViewController>(navigator->URLMap()->objectForURL(data().exitURL()));
    ASSERT_EQ(live, home);
    // Exit and the menu's Home know the screen only by its exit address, and
    // reach it by name.
    Error error("", 0);
    ClassRegistry::shared().perform(live, LTURLExports::shared().classNameOf(*live), "backPressed:", {Value()}, &error);
    EXPECT_EQ(error.code(), 0) << error.localizedDescription();
    settle();
    EXPECT_EQ(driver->viewControllerStack().back(), home);
    EXPECT_FALSE(data().loggedIn());
    EXPECT_FALSE(data().currentForumID().has_value());
    EXPECT_FALSE(home->navigationController()->isNavigationBarHidden());

    Dictionary state;
    home->persistView(state);
    EXPECT_TRUE(state[LTBaseNavigator::HideNavigationBarKey].boolValue());
}

// ---- Polling

TEST_F(HomeScreenTest, APollAsksEachForumWithALoginOnceAndReportsTheTotal) {
    storeTwoSites();
    usePush();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);

    std::vector<Value> asked = requests("get_new_updates");
    ASSERT_EQ(asked.size(), 2u) << "one per forum with a stored login";
    std::set<std::string> sites, fids;
    for (const Value& fields : asked) {
        sites.insert(fields["(site)"].stringValue());
        fids.insert(fields["fid"].stringValue());
        EXPECT_EQ(fields["username"].stringValue(), seed::MemberName);
        EXPECT_EQ(fields["zd_username"].stringValue(), seed::PushAccountName);
        EXPECT_FALSE(fields.contains("zd_b"));
    }
    EXPECT_EQ(sites, (std::set<std::string>{"", seed::SiteUnreadKey}));
    EXPECT_EQ(fids, (std::set<std::string>{"1", std::to_string(ExtraUnreadForumID)}));

    // The first of forum 1's icons has its badge; the site with more
    // unread messages shows that many more.
    std::vector<int> shown = badges(*home);
    ASSERT_GT(shown[1], 0);
    EXPECT_EQ(shown, (std::vector<int>{0, shown[1], 0, 0, shown[1] + seed::SiteUnreadMessages}));
    EXPECT_EQ(home->totalNotifications(), 2 * shown[1] + seed::SiteUnreadMessages);
    EXPECT_EQ(driver->application()->applicationIconBadgeNumber(), home->totalNotifications());
    std::vector<DemoForum::PushDevice> devices = forum->pushDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].notices, home->totalNotifications());
    EXPECT_EQ(rightButton(*home), "Refresh");
    EXPECT_EQ(alerts(), "") << "the push account is verified";
}

// A keyring that does not answer (stopped here; an unlock prompt waiting on
// the person does the same) holds up neither the screen nor its loop: the
// cycle waits, and polls with the logins once the keyring answers.
TEST_F(HomeScreenTest, TheScreenGoesOnWhileTheKeyringDoesNotAnswer) {
    const char* named = std::getenv("ZD_KEYRING_DAEMON");
    const pid_t daemon = named ? static_cast<pid_t>(std::atoi(named)) : 0;
    ASSERT_GT(daemon, 1) << "run through with-keyring.sh, which names its daemon";
    storeTwoSites();
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t daemon;
        ~Resume() { ::kill(daemon, SIGCONT); }
    } resume{daemon};

    navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
    auto home = std::dynamic_pointer_cast<HomeViewController>(navigator->URLMap()->objectForURL("zd://home"));
    ASSERT_TRUE(home);
    ASSERT_TRUE(driver->runUntil(
        [&] { return driver->viewControllerStack().back() == home && rightButton(*home) == "activity"; }, 20));
    bool served = false;
    performAfterDelay(nullptr, 0.1, [&] { served = true; });
    EXPECT_TRUE(driver->runUntil([&] { return served; }, 20)) << "the loop goes on";
    EXPECT_TRUE(requests("get_new_updates").empty()) << "no login read yet";

    ::kill(daemon, SIGCONT);
    waitForPoll(*home);
    EXPECT_EQ(requests("get_new_updates").size(), 2u) << "one per forum with a stored login";
    EXPECT_EQ(rightButton(*home), "Refresh");
}

TEST_F(HomeScreenTest, ANewCycleIsNotEndedByTheLastCyclesPush) {
    storeTwoSites();
    usePush();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    // The first cycle's "push" is slow; the second cycle's forums slower.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Central, 0, 1500});
    home->reloadPressed();
    ASSERT_TRUE(driver->runUntil([&] { return home->queue()->requestsCount() == 0; }, 20));
    ASSERT_EQ(rightButton(*home), "activity") << "the push is on its way";
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 0, 4000});
    home->reloadPressed();
    driver->runFor(2.5);
    EXPECT_EQ(rightButton(*home), "activity") << "the forums of this cycle have not answered yet";
    forum->setFailure({});
    waitForPoll(*home);
    EXPECT_EQ(rightButton(*home), "Refresh");
}

TEST_F(HomeScreenTest, ThePreferencesChooseWhatTheBadgesCount) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    const int both = badges(*home)[4];
    data().userDefaults().setBool(false, "ZD_INCLUDE_SUBS");
    data().readPreferences();
    home->updateBadges(false);
    waitForPoll(*home);
    const int messages = badges(*home)[4];
    ASSERT_GE(messages, seed::SiteUnreadMessages);
    const int subscriptions = both - messages;

    struct Case {
        bool messages, subscriptions;
        int expected;
    };
    for (const Case& c : {Case{true, true, both}, Case{false, true, subscriptions}, Case{true, false, messages},
                          Case{false, false, 0}}) {
        data().userDefaults().setBool(c.messages, "ZD_INCLUDE_PMS");
        data().userDefaults().setBool(c.subscriptions, "ZD_INCLUDE_SUBS");
        data().readPreferences();
        home->updateBadges(false);
        waitForPoll(*home);
        EXPECT_EQ(badges(*home)[4], c.expected) << c.messages << c.subscriptions;
        EXPECT_EQ(driver->application()->applicationIconBadgeNumber(), home->totalNotifications());
    }

    // Polling switched off: nothing is asked, and every badge goes.
    const size_t before = requests("get_new_updates").size();
    data().userDefaults().setBool(false, "ZD_POLL_FAVORITES");
    data().readPreferences();
    home->updateBadges(false);
    waitForPoll(*home);
    EXPECT_EQ(requests("get_new_updates").size(), before);
    EXPECT_EQ(badges(*home), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(driver->application()->applicationIconBadgeNumber(), 0);
}

TEST_F(HomeScreenTest, AnUnverifiedPushAccountIsToldSo) {
    storeTwoSites();
    // A new account at the central service is unverified.
    auto create = ZDFormDataRequest::requestWithURL(*URL::parse(ZDFormDataRequest::centralServiceURL()));
    for (auto [key, value] : {std::pair{"cmd", "push"}, {"username", "fresh"}, {"password", MemberPassword},
                              {"email", "fresh@example.org"}, {"create", "1"}})
        create->setPostValue(value, key);
    create->startSynchronous();
    usePush("fresh");
    data().setPushVerified(true);

    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    EXPECT_FALSE(data().pushVerified());
    EXPECT_NE(alerts().find(": You have not yet verified your Zendrel push notification account.  Please check "
                            "your e-mail"),
              std::string::npos)
        << alerts();
    EXPECT_NE(alerts().find("log into your account at " + forum->centralURL() + ".\n"), std::string::npos);
    EXPECT_EQ(rightButton(*home), "Refresh");
}

TEST_F(HomeScreenTest, FailedRepliesAreShownAndTheOtherForumsStillCount) {
    storeTwoSites();
    data().credentials().storeForumCredentials("1", {seed::MemberName, "wrong password"});
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(alerts(), "Error: Invalid user name or password.\n");
    EXPECT_EQ(badges(*home)[1], 0);
    EXPECT_GT(badges(*home)[4], 0);

    // A reply that is not JSON is reported; the button comes back either way.
    for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
    forum->setFailure({DemoForum::FailureKind::NotJSON, DemoForum::FailureScope::Forum, 0, 0});
    home->updateBadges(false);
    waitForPoll(*home);
    EXPECT_NE(alerts().find("Parse Error: "), std::string::npos) << alerts();
    EXPECT_EQ(rightButton(*home), "Refresh");
}

TEST_F(HomeScreenTest, TwoReturnsToTheForegroundWithinTheDelayStartOneCycle) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    const size_t before = requests("get_new_updates").size();
    driver->enterBackground();
    driver->enterForeground();
    EXPECT_TRUE(home->waitingForRefresh());
    driver->runFor(1.0);
    driver->enterBackground();
    driver->enterForeground();
    EXPECT_EQ(requests("get_new_updates").size(), before) << "the cycle waits 2 s";
    driver->runFor(1.5);
    waitForPoll(*home);
    EXPECT_FALSE(home->waitingForRefresh());
    EXPECT_EQ(requests("get_new_updates").size(), before + 2) << "one cycle over the two forums";
    driver->runFor(1.0);
    EXPECT_EQ(requests("get_new_updates").size(), before + 2);
}

TEST_F(HomeScreenTest, RefreshFetchesTheIconsIntoItemFavouriteAndStore) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(items(*home)[1]->image(), "bundle://no-icon.png");
    ASSERT_TRUE(driver->tap("Refresh"));
    waitForPoll(*home);

    for (size_t index : {1u, 3u, 4u}) {
        Ref<LTLauncherItem> item = items(*home)[index];
        ASSERT_TRUE(item->rawImage()) << index;
        EXPECT_EQ(item->rawImage()->CGImage()->width(), static_cast<size_t>(HomeViewController::IconSize));
        EXPECT_TRUE(item->rawData()["forumIcon"].isData());
        EXPECT_TRUE(storedFavorites()[index]["forumIcon"].isData()) << index;
    }
    EXPECT_TRUE(data().getForumInfoForForumID(1)["iconData"].isData());
    EXPECT_EQ(data().getForumInfoForForumID(1)["favs"].stringValue(), "-1,5");
    EXPECT_TRUE(data().getForumInfoForForumID(NoLoginForumID)["iconData"].isData()) << "icons need no login";
    EXPECT_EQ(rightButton(*home), "Refresh");
    EXPECT_TRUE(driver->savePNG(test::picturePath("home-icons.png")));
}

// ---- Removing and adding favourites

TEST_F(HomeScreenTest, DeletingAForumsLastIconDetachesThePushAccountThere) {
    storeTwoSites();
    usePush();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    const Ref<LTLauncherView>& launcher = home->launcherView();

    launcher->removeItem(items(*home)[3], false); // forum 1's sub-forum; its whole forum stays
    settle();
    EXPECT_TRUE(requests("remove_zd_user").empty());
    EXPECT_EQ(data().getForumInfoForForumID(1)["favs"].stringValue(), "-1");

    launcher->removeItem(items(*home)[3], false); // the last icon of the site with more messages
    ASSERT_TRUE(driver->runUntil([&] { return !requests("remove_zd_user").empty(); }, 10));
    std::vector<Value> detached = requests("remove_zd_user");
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0]["(site)"].stringValue(), seed::SiteUnreadKey);
    EXPECT_EQ(detached[0]["zd_username"].stringValue(), seed::PushAccountName);
    EXPECT_FALSE(detached[0].contains("zdv")) << "a plain form request";
    EXPECT_EQ(data().getForumInfoForForumID(ExtraUnreadForumID)["favs"].stringValue(), "");

    home->saveLauncherViewToPrefs();
    Array stored = storedFavorites();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1]["favs"].stringValue(), "-1");
}

TEST_F(HomeScreenTest, FavouritesMarkedElsewhereComeAndGo) {
    storeTwoSites();
    data().setCurrentForumID(1);
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);

    data().setFavoriteForum(12, true, "Back Room");
    data().setFavoriteForum(-1, true, "");
    std::vector<Ref<LTLauncherItem>> icons = items(*home);
    ASSERT_EQ(icons.size(), 6u) << "the whole forum's icon is already there";
    EXPECT_EQ(icons[5]->title(), "Back Room");
    EXPECT_EQ(icons[5]->URL(), "zd://forumTabBar/1-12");
    EXPECT_TRUE(icons[5]->canDelete());
    EXPECT_EQ(icons[5]->rawData()["subforumID"].stringValue(), "12");
    Array stored = storedFavorites();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[5]["favs"].stringValue(), "-1,5,12");
    EXPECT_EQ(stored[5]["iconTitle"].stringValue(), "Back Room");

    // Unmarking finds the icon by forum and sub-forum; a stored whole-forum
    // favourite without a sub-forum id is the whole forum.
    data().setFavoriteForum(SubforumID, false, "");
    data().setFavoriteForum(-1, false, "");
    EXPECT_EQ(titles(*home), (std::vector<std::string>{"Forum Browser", "North Ridge", "Kiln and Wheel", "Back Room"}));
    EXPECT_EQ(storedFavorites().size(), 4u);
    EXPECT_EQ(data().getForumInfoForForumID(1)["favs"].stringValue(), "12");
}

// ---- Opening a forum that does not answer

// The home screen with the forum screens the program opens from it: the
// forum's tabs and its lists.
class ForumFromHomeTest : public HomeScreenTest {
protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        if (HasFatalFailure()) return;
        registerForumScreens();
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        for (const URLMapRegistration& r : ForumScreenAddresses)
            navigator->URLMap()->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                             r.transition);
    }

    std::string device() const { return driverOptions.profile.idiom == UIUserInterfaceIdiomPad ? "tablet" : "phone"; }

    // From home, the support forum's icon tapped while the forum's server is
    // stopped, then Retry once it runs again on its address: one failure,
    // one alert, and once the forum opens no alert is left over its list.
    void openTheStoppedForumThenRetry() {
        const int port = forum->port();
        for (bool signedIn : {false, true}) {
            SCOPED_TRACE(signedIn ? "with a stored login" : "as a guest");
            if (signedIn) data().credentials().storeForumCredentials("1", {seed::MemberName, MemberPassword});
            else data().credentials().clearForumCredentials("1");
            Ref<HomeViewController> home = openHome();
            ASSERT_TRUE(home);
            ASSERT_EQ(alerts(), "");
            forum->stop();
            ASSERT_TRUE(driver->tap("Zendrel Support"));
            auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(driver->viewControllerStack().back());
            ASSERT_TRUE(tabs) << driver->viewControllerStackDescription();
            ASSERT_TRUE(driver->runUntil([&] { return tabs->requests().empty(); }, 20));
            settle();
            EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << alerts();
            EXPECT_EQ(alerts().rfind("Error: Connection error: The server could not be reached. (", 0), 0u) << alerts();
            if (signedIn) {
                EXPECT_TRUE(driver->savePNG(test::picturePath("forum-stopped-" + device() + ".png")));
            }

            ASSERT_FALSE(forum->start(port).has_value());
            ASSERT_TRUE(driver->pressAlertButton("Retry"));
            ASSERT_TRUE(driver->runUntil([&] { return tabs->requests().empty() && !tabs->viewControllers().empty(); }, 20));
            settle();
            EXPECT_EQ(alerts(), "") << "nothing left over the forum's list";
            auto list = std::dynamic_pointer_cast<ForumTableViewController>(driver->viewControllerStack().back());
            ASSERT_TRUE(list) << driver->viewControllerStackDescription();
            EXPECT_TRUE(driver->runUntil([&] { return !list->isLoading(); }, 20));
            settle();
            EXPECT_EQ(alerts(), "");
            EXPECT_FALSE(list->errorView());
            if (signedIn) {
                EXPECT_TRUE(driver->savePNG(test::picturePath("forum-retried-" + device() + ".png")));
            }
            navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
            settle();
        }
    }
};

TEST_F(ForumFromHomeTest, AForumThatDoesNotAnswerShowsOneAlertAndNoneOnceRetried) { openTheStoppedForumThenRetry(); }

class TabletForumFromHomeTest : public ForumFromHomeTest {
protected:
    TabletForumFromHomeTest() { driverOptions.profile = UIDeviceProfile::tablet(); }
};

TEST_F(TabletForumFromHomeTest, AForumThatDoesNotAnswerShowsOneAlertAndNoneOnceRetried) {
    openTheStoppedForumThenRetry();
}

// ---- Editing and the launcher's shape

class EditingHomeScreenTest : public HomeScreenTest {
protected:
    EditingHomeScreenTest() { driverOptions.manualClock = true; }
};

TEST_F(EditingHomeScreenTest, EditingSwapsTheButtonAndEndingItSavesTheOrder) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    const Ref<LTLauncherView>& launcher = home->launcherView();
    launcher->beginEditing();
    driver->advanceClock(0.2);
    EXPECT_TRUE(home->isEditing());
    EXPECT_EQ(rightButton(*home), "Done");
    EXPECT_TRUE(driver->savePNG(test::picturePath("home-editing.png")));

    launcher->removeItem(items(*home)[2], false);
    home->navigationItem()->rightBarButtonItem()->action()(nullptr);
    driver->advanceClock(1.0);
    EXPECT_FALSE(home->isEditing());
    EXPECT_EQ(rightButton(*home), "Refresh");
    Array stored = storedFavorites();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2]["forumName"].stringValue(), "Woodworking");
    EXPECT_EQ(stored[2]["pos"].integerValue(), 2);
}

TEST_F(HomeScreenTest, ThePhoneLauncherHasThreeColumnsUprightAndSixLying) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    const Ref<LTLauncherView>& launcher = home->launcherView();
    EXPECT_EQ(launcher->columnCount(), 3);
    EXPECT_EQ(launcher->frame().size.width, 320);
    EXPECT_FALSE(home->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));

    driver->rotate(UIInterfaceOrientationLandscapeLeft);
    settle();
    EXPECT_EQ(launcher->columnCount(), 6);
    EXPECT_EQ(launcher->frame().size.width, 480);
    EXPECT_EQ(launcher->scrollView()->frame().size.height, launcher->frame().size.height - 20);
    EXPECT_TRUE(driver->savePNG(test::picturePath("home-landscape.png")));

    data().userDefaults().setBool(true, "ZD_LOCK_PORTRAIT");
    data().readPreferences();
    EXPECT_FALSE(home->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(home->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
}

class TabletHomeScreenTest : public HomeScreenTest {
protected:
    TabletHomeScreenTest() { driverOptions.profile = UIDeviceProfile::tablet(); }
};

TEST_F(TabletHomeScreenTest, TheTabletLauncherHasFourColumnsUprightAndFiveLying) {
    storeTwoSites();
    Ref<HomeViewController> home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->launcherView()->columnCount(), 4);
    EXPECT_TRUE(home->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_TRUE(driver->savePNG(test::picturePath("home-tablet.png")));
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    settle();
    EXPECT_EQ(home->launcherView()->columnCount(), 5);
}

} // namespace
} // namespace zd::test
