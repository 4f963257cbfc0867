// The forum tab bar against the demo forum: the path's argument, the tab
// order and the tabs the engine and version allow, the forum's tint, the
// badges of the messages and subscriptions tabs, and the logins: stored,
// guest, a members-only site through a login screen of the test's own, a
// refused stored password, a forum the directory moved to another site, a
// failing central service and a retried connection.
#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "core/state/KeychainCredentials.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/views/ProgressHUD.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "lattice/tables/LTListDataSource.h"
#include "platform/ui/UITableView.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/directory/CategoryTableViewController.h"
#include "screens/directory/DirectoryScreens.h"
#include "screens/directory/tests/support/OpeningHarness.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTabBarController.h"
#include "screens/forum/ForumTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zd {
namespace {

// A screen under a path whose real screen is still to come; it counts the
// reloads it is asked for.
class CountedScreen : public LTViewController {
public:
    // The name becomes the screen's title; "Who's Online" needs nothing more than this class,
    // while the messages and subscriptions paths get a class each.
    explicit CountedScreen(std::string name) { setTitle(std::move(name)); }
    // Only a request with true counts, so being told not to reload leaves the number as it was.
    // The badge test compares this running total after each step.
    void setReloadOnAppear(bool reload) { reloads += reload ? 1 : 0; }
    int reloads = 0;
};
// The class registered for the subscriptions tab. The badge test finds it through its
// CountedScreen base to read the reload count.
class SubscriptionsStandIn : public CountedScreen {
public:
    SubscriptionsStandIn() : CountedScreen("Subscriptions") {}
};
class MessagesStandIn : public CountedScreen {
public:
    MessagesStandIn() : CountedScreen("Messages") {}
};

// The login screen the test plays: it remembers that it was opened; the
// test stores a login and closes it as the real one does.
class LoginStandIn : public LTViewController {
public:
    LoginStandIn() { setTitle("Login"); }
};

// The fixture for all the tests here. A test stores a forum and perhaps a login, opens the tab bar
// by its path, waits until it is settled, and then compares the screen, the data manager and what
// the demo forum received.
class ForumTabBarTest : public test::OpeningHarness {
protected:
    void registerScreens() override {
        registerForumScreens();
        ClassRegistry& registry = ClassRegistry::shared();
        registry.registerInitializer("SubscriptionViewController", "init", [] { return make<SubscriptionsStandIn>(); });
        // Registered beside the initializer because the tab bar asks for a reload through the
        // registry; without this method the counts in the badge test could not move.
        registry.registerMethod("SubscriptionViewController", "setReloadOnAppear:", &SubscriptionsStandIn::setReloadOnAppear);
        registry.registerInitializer("PMTableViewController", "init", [] { return make<MessagesStandIn>(); });
        registry.registerMethod("PMTableViewController", "setReloadOnAppear:", &MessagesStandIn::setReloadOnAppear);
        registry.registerInitializer("OnlineTableViewController", "init",
                                     [] { return make<CountedScreen>("Who's Online"); });
        registry.registerInitializer("LoginViewController", "initModalLogin:",
                                     [](Value) { return make<LoginStandIn>(); });
    }

    // A forum of the store at a site of the demo forum ("" is the root one).
    void storeForum(std::int64_t forumID, const std::string& site = {}) {
        // The name is made from the number, so forum 12 is "Forum 12", which the title checks rely
        // on. A site is added to the base address as "/sites/" and its name: "granite-trail" ends
        // in "/sites/granite-trail".
        DataManager::sharedDataManager()->cacheForumInfo(
            forumID, "Forum " + std::to_string(forumID),
            forum->baseURL() + (site.empty() ? "" : "/sites/" + site), "", Value());
    }
    void storeLogin(std::int64_t forumID, std::string user, std::string password) {
        // The key is the forum's number as decimal text, the same one storedLogin() reads, so 30
        // is kept under "30".
        DataManager::sharedDataManager()->credentials().storeForumCredentials(std::to_string(forumID),
                                                                              {std::move(user), std::move(password)});
    }
    Credentials storedLogin(std::int64_t forumID) {
        return DataManager::sharedDataManager()->credentials().forumCredentials(std::to_string(forumID));
    }

    // Opens the path and hands back the tab bar without waiting for its login, so a test can look
    // at the overlay before it calls settled().
    Ref<ForumTabBarController> openForum(const std::string& argument, std::optional<Dictionary> query = {}) {
        auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(open("zd://forumTabBar/" + argument, query));
        // Not fatal, since a function that returns a value cannot use the ASSERT macros; the test
        // goes on with whatever the cast gave.
        EXPECT_TRUE(tabs);
        return tabs;
    }
    bool settled(const Ref<ForumTabBarController>& tabs) {
        // First the tab bar's own requests must be gone, then the driver must run out of work, as
        // a finished reply can still lead to alerts, tabs or a closing screen. A timeout in the
        // first wait gives false without trying the second.
        return runUntil([&] { return tabs->requests().empty(); }) && driver->runUntilIdle();
    }
    // The last login the forum received.
    Value lastLogin() {
        // Searched from the newest request back, so a test that opens several forums sees the
        // latest login. With no login among the requests the result is a null Value, which the
        // keyring test uses to show that nothing was sent.
        std::vector<Value> requests = forum->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if ((*it)["cmd"].stringValue() == "login") return *it;
        return {};
    }
    // Every alert up, oldest first, a line each.
    static std::string allAlerts() {
        // An alert titled "Error" becomes "Error: " and its message with a line break after it, so
        // two alerts compare as one string in order, and no alerts give an empty string.
        std::string text;
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews())
            text += alert->title() + ": " + alert->message() + "\n";
        return text;
    }
    static std::string alertText() {
        auto alerts = UIAlertView::visibleAlertViews();
        // Just the newest alert, without a line break, or an empty string when none is up.
        return alerts.empty() ? std::string() : alerts.back()->title() + ": " + alerts.back()->message();
    }
    // Turns a colour's components of 0 to 1 into whole numbers of 0 to 255, so tints can be
    // compared exactly.
    static void tint(const Ref<UIColor>& color, int (&rgb)[3]) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        color->getRed(&r, &g, &b, &a);
        // Rounded rather than cut off: 120 / 255 * 255 may come out a hair under 120 in floating
        // point, and a plain conversion to int would then give 119.
        rgb[0] = int(std::lround(r * 255)), rgb[1] = int(std::lround(g * 255)), rgb[2] = int(std::lround(b * 255));
    }
};

TEST_F(ForumTabBarTest, ThePathsArgumentNamesTheForumAndTheSubForumToOpen) {
    struct Case {
        const char* argument;
        const char* title; // the query's, or none
        std::int32_t jump;
        const char* forumsTitle; // the forums tab's navigation title: the forum's name, or the sub-forum's
    };
    // "12-5" is forum 12 with sub-forum 5. In "12--1" the text after the first dash is -1, which
    // stands for no sub-forum: the jump is 0 and the title stays the forum's own.
    const Case cases[] = {
        {"12", nullptr, 0, "Forum 12"},
        {"12-5", "Cars", 5, "Cars"},
        {"12--1", nullptr, 0, "Forum 12"},
    };
    storeForum(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        std::optional<Dictionary> query;
        // Without a title the optional stays empty, so the path is opened with no query at all
        // rather than with an empty one.
        if (c.title) query = Dictionary{{"title", c.title}};
        Ref<ForumTabBarController> tabs = openForum(c.argument, query);
        ASSERT_TRUE(settled(tabs));
        EXPECT_EQ(tabs->forumIDText(), "12");
        EXPECT_EQ(DataManager::sharedDataManager()->currentForumID(), 12);
        EXPECT_EQ(tabs->jumpToForum(), c.jump);
        std::vector<std::string> keys = tabs->tabKeys();
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), "forums");
        // Each tab holds a navigation controller, so the forum list is the first controller inside
        // the first tab.
        auto forums = std::dynamic_pointer_cast<ForumTableViewController>(
            std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front())->viewControllers().front());
        ASSERT_TRUE(forums);
        // The two titles are separate: the navigation title takes the sub-forum's name, "Cars" for
        // "12-5", while the tab below it stays "Forums".
        EXPECT_EQ(forums->navigationItem()->title(), c.forumsTitle);
        EXPECT_EQ(forums->tabBarItem()->title(), "Forums");
        // Checked just for a real sub-forum; then the list in the first tab shows the sub-forum
        // itself, so its number is 5 and not 12.
        if (c.jump) {
            EXPECT_EQ(forums->forumID(), c.jump);
            EXPECT_EQ(tabs->selectedIndex(), 0u) << "the sub-forum's tab is chosen";
        }
        // The next case must begin without this forum on the stack. The home screen goes with the
        // rest, so it is opened again and the fixture's pointer renewed.
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
        home = std::dynamic_pointer_cast<test::HomeStandIn>(open("zd://home"));
    }
}

// tabOrder() is called directly with its three inputs, so this test needs neither a stored forum
// nor an open screen.
TEST_F(ForumTabBarTest, TheTabOrderCompletesASavedOrderAndPrefersItToTheBuilds) {
    const Value none;
    struct Case {
        const char* name;
        Value saved, build, extras;
        std::vector<std::string> order;
    };
    // A build's order is used as it is, even with two keys. A saved order comes first and is then
    // completed in the default order: "help, subs, forums" gains current, pms, news, profile,
    // search and online. "push" is in the default list but is not added to a saved one. Keys of
    // the extras follow last.
    const Case cases[] = {
        {"nothing saved, no build order", none, none, none,
         {"forums", "current", "pms", "news", "profile", "search", "subs", "online", "push", "help"}},
        {"the build's order", none, Array{"help", "forums"}, none, {"help", "forums"}},
        {"a saved order lacking keys",
         Array{"help", "subs", "forums"},
         none,
         none,
         {"help", "subs", "forums", "current", "pms", "news", "profile", "search", "online"}},
        {"saved over the build's, extras at the end",
         Array{"current", "forums", "pms", "news", "profile", "search", "subs", "help"},
         Array{"help"},
         Dictionary{{"rules", "zd://webPage?url=x"}},
         {"current", "forums", "pms", "news", "profile", "search", "subs", "help", "online", "rules"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ForumTabBarController::tabOrder(c.saved, c.build, c.extras), c.order);
    }
}

// One open forum serves all the cases: the engine and version are changed in the data manager and
// the tabs built again, with no new login between them.
TEST_F(ForumTabBarTest, TheOnlineTabNeedsAnAddOnRecentEnoughForItsEngine) {
    struct Case {
        const char* platform;
        const char* version;
        bool online;
    };
    const Case cases[] = {
        {"vb40", "1.2.6", false}, {"vb40", "1.2.7", true}, {"vb40", "1.2.7.0", true},
        {"phpbb30", "0.9.9", false}, {"phpbb30", "1.0.0", true}, {"xen10", "0.1", true},
    };
    storeForum(12);
    Ref<ForumTabBarController> tabs = openForum("12");
    ASSERT_TRUE(settled(tabs));
    DataManager& data = *DataManager::sharedDataManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.version);
        data.setForumPlatform(c.platform);
        data.setForumVersion(c.version);
        // Both values must be set before this call, as the keys read below are those of the tabs
        // it builds.
        tabs->setupTabs(false);
        std::vector<std::string> keys = tabs->tabKeys();
        // Membership alone is compared; where the tab stands is the concern of the order test.
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "online") != keys.end(), c.online);
    }
}

TEST_F(ForumTabBarTest, TheForumsTintComesFromItsLoginReply) {
    struct Case {
        const char* site;
        std::array<int, 3> rgb;
        bool news;
    };
    // lathe-and-loom gives three values and news; north-ridge two (the
    // tint stays as it was); signal-path none (the standard tint).
    const Case cases[] = {
        {"lathe-and-loom", {120, 60, 30}, true},
        {"north-ridge", {120, 60, 30}, false},
        {"signal-path", {40, 109, 160}, false},
    };
    // A tint takes exactly three values; with two or four there is no colour, which is how a reply
    // of two values comes to leave the tint alone.
    EXPECT_TRUE(ForumTabBarController::tintFromNavbg("255,0,0"));
    EXPECT_FALSE(ForumTabBarController::tintFromNavbg("255,0"));
    EXPECT_FALSE(ForumTabBarController::tintFromNavbg("1,2,3,4"));
    std::int64_t forumID = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        // Each site is stored under a number of its own, 21 to 23, so no case finds the stored
        // address of another.
        storeForum(++forumID, c.site);
        Ref<ForumTabBarController> tabs = openForum(std::to_string(forumID));
        ASSERT_TRUE(settled(tabs));
        int rgb[3];
        tint(DataManager::sharedDataManager()->navbarTint(), rgb);
        EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), c.rgb);
        EXPECT_EQ(DataManager::sharedDataManager()->showCMS(), c.news);
        // Shows that the login went to this case's site, so the tint and the news setting above
        // were not left by a reply from elsewhere.
        EXPECT_EQ(lastLogin()["(site)"].stringValue(), c.site);
    }
}

TEST_F(ForumTabBarTest, LeavingATintedForumGivesTheNextScreensTheAppsTint) {
    storeForum(21, "lathe-and-loom");
    Ref<ForumTabBarController> tabs = openForum("21");
    ASSERT_TRUE(settled(tabs));
    int rgb[3];
    tint(DataManager::sharedDataManager()->navbarTint(), rgb);
    // Fatal, because the checks after leaving would mean nothing if the forum had never changed
    // the tint.
    ASSERT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{120, 60, 30}));

    ASSERT_TRUE(tabs->navigationController());
    // Leaves as the back button does, through the navigation controller that holds the tab bar,
    // without an animation to wait for.
    tabs->navigationController()->popViewControllerAnimated(false);
    driver->runUntilIdle();
    // The shared tint is read first and a new screen's own tint below: the first could be right
    // while new screens still took the forum's colour.
    tint(DataManager::sharedDataManager()->navbarTint(), rgb);
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{40, 109, 160}));
    // A screen made now, as the directory or the next forum's lists are.
    auto next = make<LTViewController>();
    // The colour must be there before tint() reads it, as that function follows the pointer
    // without a check.
    ASSERT_TRUE(next->navigationBarTintColor());
    tint(next->navigationBarTintColor(), rgb);
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{40, 109, 160}));
}

TEST_F(ForumTabBarTest, ABadgeFollowsTheCountsAndItsScreenReloadsOnlyOnAChange) {
    storeForum(12);
    Ref<ForumTabBarController> tabs = openForum("12");
    ASSERT_TRUE(settled(tabs));
    std::vector<std::string> keys = tabs->tabKeys();
    // A key that is not in the list gives keys.size(), which the two checks below rule out before
    // the index is used.
    auto indexOf = [&](const char* key) { return size_t(std::find(keys.begin(), keys.end(), key) - keys.begin()); };
    ASSERT_LT(indexOf("pms"), keys.size());
    ASSERT_LT(indexOf("subs"), keys.size());
    auto rootAt = [&](size_t index) {
        return std::dynamic_pointer_cast<CountedScreen>(
            std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[index])->viewControllers().front());
    };
    Ref<CountedScreen> messages = rootAt(indexOf("pms")), subscriptions = rootAt(indexOf("subs"));
    ASSERT_TRUE(messages && subscriptions);
    auto post = [](Dictionary counts) {
        // Stands for the counts that come with a forum's reply. The notification names no sender
        // and carries the dictionary as its information.
        NotificationCenter::defaultCenter().post(SetCountsNotification, nullptr, Value(std::move(counts)));
    };

    struct Step {
        const char* name;
        Dictionary counts;
        const char* messagesBadge;
        const char* subscriptionsBadge;
        int messageReloads, subscriptionReloads;
    };
    // Subscriptions is the tab in view during the steps, so its badge follows the counts while its
    // reload total stays at 0.
    tabs->setSelectedIndex(indexOf("subs"));
    // The steps build on one another and the reload numbers are running totals. Messages goes to 1
    // when 3 arrives, stays there for the same 3 and for a null, and reaches 2 when 3 becomes 0.
    // The last step leaves out sub_notices, and that badge is expected to go too: a missing count
    // acts as zero, unlike a null one.
    const Step steps[] = {
        {"counts arrive", Dictionary{{"pm_notices", 3}, {"sub_notices", 2}}, "3", "2", 1, 0},
        {"the same counts again", Dictionary{{"pm_notices", 3}, {"sub_notices", 2}}, "3", "2", 1, 0},
        {"a null count leaves its badge", Dictionary{{"pm_notices", Value()}, {"sub_notices", 2}}, "3", "2", 1, 0},
        {"zero removes the badge", Dictionary{{"pm_notices", 0}}, "", "", 2, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        post(s.counts);
        // A badge that is gone reads as an empty string, so it is compared in the same way as a
        // number.
        EXPECT_EQ(messages->tabBarItem()->badgeValue(), s.messagesBadge);
        EXPECT_EQ(subscriptions->tabBarItem()->badgeValue(), s.subscriptionsBadge);
        EXPECT_EQ(messages->reloads, s.messageReloads);
        EXPECT_EQ(subscriptions->reloads, s.subscriptionReloads) << "the selected tab reloads by itself";
    }
    // With another tab in view, the change from no subscriptions to 4 must ask that screen for its
    // first reload.
    tabs->setSelectedIndex(0);
    post(Dictionary{{"sub_notices", 4}});
    EXPECT_EQ(subscriptions->reloads, 1);
    // This is the item of the navigation controller that the tab bar holds, whereas the steps read
    // the item of the screen inside it; both have to show the same badge.
    EXPECT_EQ(tabs->viewControllers()[indexOf("subs")]->tabBarItem()->badgeValue(), "4") << "the tab shows it";
}

// A count badge shows the whole count inside its own tab, the largest a
// reply holds too: a long count takes smaller type rather than lie over the
// titles and badges of the tabs beside it.
TEST_F(ForumTabBarTest, EveryCountBadgeShowsItsWholeCountInsideItsOwnTab) {
    storeForum(12);
    Ref<ForumTabBarController> tabs = openForum("12");
    ASSERT_TRUE(settled(tabs));
    const std::vector<std::string> keys = tabs->tabKeys();
    const size_t messages = size_t(std::find(keys.begin(), keys.end(), "pms") - keys.begin());
    ASSERT_LT(messages, keys.size());
    // The tabs are told apart by their accessibility label further down, so the title to look for
    // is read here from the item.
    const std::string messagesTitle = tabs->viewControllers()[messages]->tabBarItem()->title();
    // The two ends of the range: a single digit, and the largest count, whose text is the longest
    // to fit.
    for (std::int64_t count : {std::int64_t{3}, reply::kMaxCount}) {
        SCOPED_TRACE(count);
        NotificationCenter::defaultCenter().post(SetCountsNotification, nullptr,
                                                 Value(Dictionary{{"pm_notices", count}, {"sub_notices", count}}));
        driver->runUntilIdle();
        EXPECT_TRUE(driver->savePNG(test::picturePath("forum-tab-badges-" + reply::countText(count) + ".png")));
        // Counted anew for each count, so a badge missing in the second round is not hidden by the
        // first.
        int badges = 0;
        for (const Ref<UIView>& tab : tabs->tabBar()->subviews()) {
            SCOPED_TRACE(tab->accessibilityLabel());
            // The tab drawn by itself, in its own bounds.
            Ref<CGContext> context = CGContext::createRecording(tab->bounds().size);
            tab->layer()->renderInContext(*context);
            // The null rectangle is the neutral start of a union: the first red shape replaces it,
            // and it stays null when there is none.
            CGRect badge = CGRectNull;
            std::vector<CGDrawingRecord> texts;
            for (const CGDrawingRecord& call : *context->recordedCalls()) {
                const std::array<CGFloat, 4> ink = call.color.rgba();
                // A badge is known by its colour, a fill with much red and little green or blue.
                // All such fills are joined, so a badge drawn in several pieces still gives one
                // rectangle.
                if (call.op == "fillPath" && ink[0] > 0.8 && ink[1] < 0.2 && ink[2] < 0.2)
                    badge = CGRectUnion(badge, call.deviceBounds);
                // Every text is kept for now, since the badge's full extent is not known until all
                // the calls have been seen.
                if (call.op == "showText") texts.push_back(call);
            }
            // A tab without a red fill has no badge to check; the count after the loop keeps this
            // from passing when no badge is drawn at all.
            if (CGRectIsNull(badge)) continue;
            // The part of the badge inside the tab equals the whole badge just when nothing sticks
            // out on any side.
            EXPECT_TRUE(CGRectEqualToRect(CGRectIntersection(badge, tab->bounds()), badge))
                << NSStringFromCGRect(badge) << " leaves its tab " << NSStringFromCGRect(tab->bounds());
            // Picks the count from the tab's texts by its place: the first one that touches the
            // badge. A title reaching under the badge could be picked instead and would fail the
            // comparison below.
            auto drawn = std::find_if(texts.begin(), texts.end(), [&](const CGDrawingRecord& text) {
                return CGRectIntersectsRect(text.deviceBounds, badge);
            });
            ASSERT_NE(drawn, texts.end());
            // Compared with the full text of the count, so a shortened number does not pass even
            // if it fits.
            EXPECT_EQ(drawn->text, reply::countText(count));
            EXPECT_LE(drawn->deviceBounds.size.width, badge.size.width) << "the count is wider than its badge";
            if (tab->accessibilityLabel() == messagesTitle) ++badges;
        }
        // Exactly one tab carries the Messages title, so 0 means its badge was never drawn.
        EXPECT_EQ(badges, 1) << "the Messages tab shows no badge";
    }
}

TEST_F(ForumTabBarTest, AStoredLoginLogsInAndTheTabsFollow) {
    storeForum(demo_seed::DirectoryForumID);
    // This is the password the demo forum accepts for the member; the test of a refused login
    // stores another one.
    storeLogin(demo_seed::DirectoryForumID, demo_seed::MemberName, "harbour-demo");
    Ref<ForumTabBarController> tabs = openForum(std::to_string(demo_seed::DirectoryForumID));
    // Read before settled(), while the login is still under way; afterwards the overlay is on its
    // way out.
    EXPECT_EQ(tabs->hud()->labelText(), "Logging in...");
    EXPECT_TRUE(tabs->hud()->showStarted()) << "shown while logging in";
    ASSERT_TRUE(settled(tabs));
    DataManager& data = *DataManager::sharedDataManager();
    EXPECT_TRUE(data.loggedIn());
    // The name is checked twice: here as the app keeps it after the reply, and next as the forum
    // received it.
    EXPECT_EQ(data.loggedInUsername(), demo_seed::MemberName);
    EXPECT_EQ(lastLogin()["username"].stringValue(), demo_seed::MemberName);
    EXPECT_EQ(lastLogin()["password"].stringValue(), "(removed)") << "sent, and kept from the log";
    // The whole list in order. It is shorter than the default order because tabs this forum does
    // not offer, such as news and search, are left out.
    EXPECT_EQ(tabs->tabKeys(), (std::vector<std::string>{"forums", "current", "pms", "subs", "online"}));
    EXPECT_EQ(tabs->viewControllers().front()->tabBarItem()->title(), "Forums");
    // The forum screen's tabs carry icons of their own, not the stand-in square.
    for (size_t tab : {0, 1}) {
        const Ref<UIImage>& image = tabs->viewControllers()[tab]->tabBarItem()->image();
        ASSERT_TRUE(image) << tabs->tabKeys()[tab];
        EXPECT_EQ(image->size().width, 30);
        EXPECT_EQ(image->size().height, 30);
    }
    // A login that was accepted has to stay in the keyring for the next start.
    EXPECT_TRUE(storedLogin(demo_seed::DirectoryForumID).isComplete());
    // The overlay fades rather than vanishing at once, so time must pass before its alpha is read.
    driver->runFor(0.5);
    EXPECT_LT(tabs->hud()->alpha(), 0.05) << "the overlay went";
    EXPECT_TRUE(driver->savePNG(test::picturePath("forum-tabs.png")));
}

// A keyring that does not answer (stopped here; an unlock prompt waiting on
// the person does the same) holds up neither the screen nor its loop: the
// overlay shows, and the login goes out once the keyring answers.
TEST_F(ForumTabBarTest, TheScreenGoesOnWhileTheKeyringDoesNotAnswer) {
    const char* named = std::getenv("ZD_KEYRING_DAEMON");
    // A variable that is missing or holds no number gives 0, which the next check turns down.
    const pid_t daemon = named ? static_cast<pid_t>(std::atoi(named)) : 0;
    // The number must be above 1 before it goes to kill(): 0 would stop the test's own process
    // group, and 1 is the system's first process.
    ASSERT_GT(daemon, 1) << "run through with-keyring.sh, which names its daemon";
    storeForum(demo_seed::DirectoryForumID);
    // Has to come before the daemon is stopped, as storing a login needs the keyring's answer.
    storeLogin(demo_seed::DirectoryForumID, demo_seed::MemberName, "harbour-demo");
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    // Lets the daemon go on whichever way the test ends, since a failed ASSERT returns early and a
    // stopped keyring would block the tests after it. The second signal after a normal run does no
    // harm to a process already running.
    struct Resume {
        pid_t daemon;
        ~Resume() { ::kill(daemon, SIGCONT); }
    } resume{daemon};

    // Opened through the navigator itself, without animation; the test then does its own waiting
    // with a limit of its own.
    auto tabs = std::dynamic_pointer_cast<ForumTabBarController>(navigator->openURLAction(
        LTURLAction::actionWithURLPath("zd://forumTabBar/" + std::to_string(demo_seed::DirectoryForumID))
            ->applyAnimated(false)));
    ASSERT_TRUE(tabs);
    // The tab bar must reach the top of the stack while the daemon is still stopped, which shows
    // that opening it does not wait for the keyring.
    ASSERT_TRUE(runUntil([&] { return driver->viewControllerStack().back() == tabs; }, 20));
    EXPECT_TRUE(tabs->hud()->showStarted());
    // Not "Logging in..." yet: until the keyring answers it is unknown whether there is a login to
    // send.
    EXPECT_EQ(tabs->hud()->labelText(), "Loading...");
    bool served = false;
    // A delayed call is served by the same loop as the screen, so its arrival shows that nothing
    // is blocking that loop.
    performAfterDelay(nullptr, 0.1, [&] { served = true; });
    EXPECT_TRUE(runUntil([&] { return served; }, 20)) << "the loop goes on";
    EXPECT_TRUE(lastLogin().isNull()) << "nothing sent before the login is read";

    ::kill(daemon, SIGCONT);
    // settled() alone could return at once here, because no request exists until the login has
    // been read. So the login must first have reached the forum, and then the requests must be
    // done.
    ASSERT_TRUE(runUntil([&] { return !lastLogin().isNull() && tabs->requests().empty(); }, 20));
    ASSERT_TRUE(settled(tabs));
    EXPECT_EQ(lastLogin()["username"].stringValue(), demo_seed::MemberName);
    EXPECT_TRUE(DataManager::sharedDataManager()->loggedIn());
    EXPECT_FALSE(tabs->tabKeys().empty());
}

TEST_F(ForumTabBarTest, WithoutACompleteLoginTheForumOpensForAGuest) {
    // Two kinds of incomplete login: nothing stored at all, and a user name with an empty
    // password.
    for (const char* user : {"", demo_seed::MemberName}) {
        SCOPED_TRACE(user);
        storeForum(12);
        // Cleared in each round so that neither case starts with a login left under the same
        // number; the second case then stores its half of one.
        DataManager::sharedDataManager()->credentials().clearForumCredentials("12");
        if (*user) DataManager::sharedDataManager()->credentials().storeForumCredentials("12", {user, ""});
        Ref<ForumTabBarController> tabs = openForum("12");
        EXPECT_EQ(tabs->hud()->labelText(), "Loading...");
        ASSERT_TRUE(settled(tabs));
        EXPECT_FALSE(DataManager::sharedDataManager()->loggedIn());
        // A guest still sends a login request, but without a user name, so the name alone is not
        // passed on either.
        EXPECT_TRUE(lastLogin()["username"].isNull());
        EXPECT_FALSE(tabs->tabKeys().empty());
        EXPECT_EQ(alertText(), "");
    }
}

TEST_F(ForumTabBarTest, AMembersOnlySiteAsksForALoginAndOpensOnceOneIsGiven) {
    const std::int64_t forumID = 30;
    storeForum(forumID, "granite-trail");
    Ref<ForumTabBarController> tabs = openForum(std::to_string(forumID));
    ASSERT_TRUE(settled(tabs));
    // The site's reply makes the tab bar ask for a login instead of building its tabs.
    EXPECT_TRUE(tabs->requiresLogin());
    // The login screen stands above the tab bar and is the navigator's top controller, which is
    // how the lines below get at it to close it.
    ASSERT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(navigator->topViewController()));
    EXPECT_TRUE(tabs->viewControllers().empty()) << "no tabs before a login";

    // The login screen logs in, stores what the forum accepted and goes.
    storeLogin(forumID, demo_seed::MemberName, "harbour-demo");
    DataManager::sharedDataManager()->setLoggedIn(true);
    navigator->topViewController()->dismissModalViewControllerAnimated(false);
    NotificationCenter::defaultCenter().post("modalLoginDisappeared");
    ASSERT_TRUE(settled(tabs));
    EXPECT_TRUE(DataManager::sharedDataManager()->loggedIn());
    EXPECT_FALSE(tabs->viewControllers().empty());
    // The newest login still went to the members-only site, with its tabs now open.
    EXPECT_EQ(lastLogin()["(site)"].stringValue(), "granite-trail");
}

TEST_F(ForumTabBarTest, ClosingTheLoginOfAMembersOnlySiteLeavesIt) {
    storeForum(30, "granite-trail");
    Ref<ForumTabBarController> tabs = openForum("30");
    ASSERT_TRUE(settled(tabs));
    // The login is closed with nothing stored and nobody logged in, which stands for a person who
    // gave up.
    navigator->topViewController()->dismissModalViewControllerAnimated(false);
    NotificationCenter::defaultCenter().post("modalLoginDisappeared");
    driver->runUntilIdle();
    // Both the login screen and the tab bar have gone, not just the login.
    EXPECT_EQ(navigator->topViewController(), home);
}

// The refused login deleted, or an older copy of it kept in the person's
// keyring "Vault", locked, with nobody to unlock it (no prompt can show
// here): then the person hears that it stays, to be sent again.
TEST_F(ForumTabBarTest, ARefusedStoredPasswordIsDroppedAndTheForumLeft) {
    struct Case {
        const char* name;
        bool copyInVault;
        std::string told;
    };
    // The locked copy comes second, because "Vault" would still hold it during a case that
    // followed. Its text has two lines, as allAlerts() lists the refusal first and the notice
    // about the keyring after it.
    const Case cases[] = {
        {"deleted", false, "Error: Invalid user name or password.\n"},
        {"a copy kept in a locked keyring", true,
         "Error: Invalid user name or password.\nLogin Not Cleared: The forum did not accept your saved user name "
         "and password, and the keyring did not delete them, so they will be sent again next time. Unlock the "
         "keyring \"Vault\" and open the forum again.\n"},
    };
    const std::string forumID = std::to_string(demo_seed::DirectoryForumID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeForum(demo_seed::DirectoryForumID);
        storeLogin(demo_seed::DirectoryForumID, demo_seed::MemberName, "not-the-password");
        if (c.copyInVault) {
            // A fatal failure inside the helper ends just the helper; this wrapper carries it on
            // to the test, so the case does not run without its locked copy.
            ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
                "Vault", Bundle::main().identifier(), {{KeychainCredentials::forumPasswordAccount(forumID), "older"}}));
        }
        Ref<ForumTabBarController> tabs = openForum(forumID);
        ASSERT_TRUE(settled(tabs));
        EXPECT_EQ(allAlerts(), c.told);
        // Holds in both cases: the locked copy stays in the keyring, but it does not read back as
        // a complete login.
        EXPECT_FALSE(storedLogin(demo_seed::DirectoryForumID).isComplete());
        // The number of alerts is taken once, and each press closes one of them, so one round
        // takes one press and the other two.
        for (size_t alert = UIAlertView::visibleAlertViews().size(); alert > 0; --alert)
            ASSERT_TRUE(driver->pressAlertButton("OK"));
        ASSERT_TRUE(driver->runUntilIdle());
        // Checked after the alerts are closed: the forum is left once the person has read them.
        EXPECT_EQ(navigator->topViewController(), home);
    }
}

// A forum of the store, with its saved login, that the directory lists at
// another site ("tidewater") of the demo forum, as a forum that moved.
class MovedForumTest : public ForumTabBarTest {
protected:
    void registerScreens() override {
        // The base's screens stay registered, as the tap in the directory's list has to lead to
        // the tab bar they provide.
        ForumTabBarTest::registerScreens();
        registerDirectoryScreens();
    }
    void TearDown() override {
        // The demo forum outlives a single test, so the directory's entry is put back here;
        // otherwise later tests would find the forum at its new address.
        forum->moveDirectoryForum(demo_seed::DirectoryForumID, "");
        ForumTabBarTest::TearDown();
    }

    static std::string newAddress() { return forum->baseURL() + "/sites/" + NewSite; }

    // Taps the forum in the directory's list of the most opened; answers
    // the forum's tab bar once it shows.
    Ref<ForumTabBarController> openFromTheDirectory() {
        // Moved before the list is opened, so that the list already loads with the new address.
        forum->moveDirectoryForum(demo_seed::DirectoryForumID, newAddress());
        auto list = std::dynamic_pointer_cast<CategoryTableViewController>(open("zd://categoryTableView/popular"));
        EXPECT_TRUE(list);
        // The list is ready when it has no request left and the driver is idle. If it never gets
        // there the result is null, and the caller's ASSERT ends the test.
        if (!list || !runUntil([&] { return !list->request(); }) || !driver->runUntilIdle()) return nullptr;
        UITableView& table = *list->tableView();
        for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
            const NSIndexPath path = NSIndexPath::indexPathForRow(row, 0);
            // Rows of the one section and items of the data source share their numbering, so the
            // item at a row tells which forum its cell shows.
            auto item = std::dynamic_pointer_cast<CategoryTableItem>(
                std::dynamic_pointer_cast<LTListDataSource>(list->dataSource())->items().at(row));
            // Passes over rows of another kind as well as other forums; the type is checked first
            // because such rows give no item to ask for a query.
            if (!item || (*item->query())["forumID"].integerValue() != demo_seed::DirectoryForumID) continue;
            // A table has cells just for the rows in view, so the row is scrolled into sight and
            // laid out before its cell is asked for and tapped.
            table.scrollToRowAtIndexPath(path, UITableViewScrollPositionMiddle, false);
            driver->runUntilIdle();
            EXPECT_TRUE(driver->tap(table.cellForRowAtIndexPath(path)));
            Ref<ForumTabBarController> tabs;
            EXPECT_TRUE(runUntil([&] {
                // The whole stack is searched, as other screens may lie over the tab bar by then.
                // The assignment inside the condition also sets the result, which stays null if
                // the wait runs out.
                for (const Ref<UIViewController>& screen : driver->viewControllerStack())
                    if ((tabs = std::dynamic_pointer_cast<ForumTabBarController>(screen))) return true;
                return false;
            })) << driver->viewControllerStackDescription();
            return tabs;
        }
        ADD_FAILURE() << "the forum is not listed";
        return nullptr;
    }

    // Back at the start, for the forum to be opened anew.
    void leave() {
        for (const auto& alert : UIAlertView::visibleAlertViews()) {
            // The delegate is taken away first, so closing the alert does not set off what its
            // button would do, such as leaving the forum or trying again.
            alert->setDelegate({});
            alert->dismissWithClickedButtonIndex(0, false);
        }
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
        // The old home screen went with the others, so the fixture's pointer is set to the new
        // one.
        home = std::dynamic_pointer_cast<test::HomeStandIn>(open("zd://home"));
    }

    // The last part of the new address, and also the site name the demo forum reports for a login
    // it receives there.
    static constexpr const char* NewSite = "tidewater";
};

// The directory gives the forum its new address and leaves the old site's
// login behind; the keyring deletes it, or keeps it: then the person is
// told, and that login is never sent to the new site: not when it opens,
// nor after the keyring that kept it is unlocked, until a login is saved
// there. The keeping keyring is the person's "Vault", locked, with nobody
// to unlock it (no prompt can show here; with one up, see the directory's
// MovedForumPromptTests).
TEST_F(MovedForumTest, TheOldSitesLoginIsNeverSentToTheNewOne) {
    struct Case {
        const char* name;
        bool copyInVault;
        std::string told;
    };
    // The locked keyring comes second again, so the first case runs without it. An empty text
    // means that no alert at all may be up.
    const Case cases[] = {
        {"deleted", false, ""},
        {"a copy kept in a locked keyring", true,
         "Login Not Cleared: The forum has moved to a new address, and the keyring did not delete the user name and "
         "password saved for the old one. They will not be sent to the new address; log in again to use it as a "
         "member.\n"},
    };
    const std::string forumID = std::to_string(demo_seed::DirectoryForumID);
    const std::string service = Bundle::main().identifier();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeForum(demo_seed::DirectoryForumID);
        storeLogin(demo_seed::DirectoryForumID, demo_seed::MemberName, "harbour-demo");
        // One connection to the secret service is kept for both the making and the later unlocking
        // of the keyring, and released after that.
        SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
        ASSERT_NE(secrets, nullptr);
        // Stays empty when there is no copy, which later tells whether there is a keyring to
        // unlock.
        std::string vault;
        // The locked keyring gets the user name and the password, each under the account name the
        // app itself uses, so once unlocked the two would make a complete login for this forum.
        if (c.copyInVault)
            vault = testing::makeLockedCollection(
                secrets, "Vault",
                {{service, KeychainCredentials::forumUserAccount(forumID), service, demo_seed::MemberName},
                 {service, KeychainCredentials::forumPasswordAccount(forumID), service, "harbour-demo"}});

        Ref<ForumTabBarController> tabs = openFromTheDirectory();
        ASSERT_TRUE(tabs);
        ASSERT_TRUE(settled(tabs));
        EXPECT_EQ(allAlerts(), c.told);
        // The directory's address has replaced the stored one, so the forum opened again below
        // needs no directory to reach the new site.
        EXPECT_EQ(DataManager::sharedDataManager()->getForumInfoForForumID(demo_seed::DirectoryForumID)["forumURL"]
                      .stringValue(),
                  newAddress());
        EXPECT_EQ(lastLogin()["(site)"].stringValue(), NewSite);
        EXPECT_TRUE(lastLogin()["username"].isNull()) << "a guest at the new site";

        // The person unlocks the keyring that kept the login; the forum is
        // opened again, as at a later start.
        leave();
        // From here on the old login can be read again, which is the moment it could slip out to
        // the new site.
        if (!vault.empty()) testing::unlockCollection(secrets, vault);
        g_object_unref(secrets);
        // Opened by its number from the store, which holds the new address by now; storeForum() is
        // not called again, as that would put the old one back.
        tabs = openForum(forumID);
        ASSERT_TRUE(settled(tabs));
        EXPECT_EQ(lastLogin()["(site)"].stringValue(), NewSite);
        EXPECT_TRUE(lastLogin()["username"].isNull()) << "still a guest";

        // A login saved for the new site is sent there.
        bool saved = false;
        // Stored in the background, so the test has to wait for the callback. Opening the forum
        // earlier could find the login not yet saved. The callback notes that the storing ended,
        // and the name sent below shows that it worked.
        DataManager::sharedDataManager()->credentials().storeForumCredentialsInBackground(
            forumID, {demo_seed::MemberName, "harbour-demo"}, [&](const KeychainStoreResult&) { saved = true; });
        ASSERT_TRUE(runUntil([&] { return saved; }));
        leave();
        tabs = openForum(forumID);
        ASSERT_TRUE(settled(tabs));
        EXPECT_EQ(lastLogin()["(site)"].stringValue(), NewSite);
        // The same name and password as the old login, so it is the saving for the new site that
        // makes the difference and not the values.
        EXPECT_EQ(lastLogin()["username"].stringValue(), demo_seed::MemberName);
        // The next case starts from home and calls storeForum() again, which returns the stored
        // address to the old site.
        leave();
    }
}

TEST_F(ForumTabBarTest, ConnectionTroubleKeepsTheLogin) {
    struct Case {
        const char* name;
        DemoForum::FailureScope scope;
        DemoForum::FailureKind kind;
        int count; // 0: every request
        const char* alert;     // the start of what is told; "" none
        bool opens;            // the tabs are built
    };
    // Failures of the forum decide whether the tabs open, while failures of the central service
    // just bring an alert. With count 1 a single dropped request is made good by a retry, so
    // nothing is told; with 0 every attempt fails and the alert appears.
    const Case cases[] = {
        {"a dropped connection to the forum is retried silently", DemoForum::FailureScope::Forum,
         DemoForum::FailureKind::DropConnection, 1, "", true},
        {"a central service that cannot be read", DemoForum::FailureScope::Central, DemoForum::FailureKind::NotJSON, 0,
         "Parse Error", true},
        {"a central service out of reach", DemoForum::FailureScope::Central, DemoForum::FailureKind::DropConnection, 0,
         "Error: Connection error: The connection to the server was lost.", true},
        {"a forum out of reach offers to retry", DemoForum::FailureScope::Forum,
         DemoForum::FailureKind::DropConnection, 0, "Error: Connection error: The connection to the server was lost.",
         false},
        {"a forum and central service out of reach tell it once", DemoForum::FailureScope::Everything,
         DemoForum::FailureKind::DropConnection, 0, "Error: Connection error: The connection to the server was lost.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeForum(demo_seed::DirectoryForumID);
        storeLogin(demo_seed::DirectoryForumID, demo_seed::MemberName, "harbour-demo");
        // An earlier case may have left the person logged in, and the check of this flag below
        // would then pass for the wrong reason.
        DataManager::sharedDataManager()->setLoggedIn(false);
        DemoForum::Failure failure;
        failure.kind = c.kind;
        failure.scope = c.scope;
        failure.count = c.count;
        // Set before the forum is opened, so even its first request meets the trouble.
        forum->setFailure(failure);
        Ref<ForumTabBarController> tabs = openForum(std::to_string(demo_seed::DirectoryForumID));
        ASSERT_TRUE(settled(tabs));
        // Lifted before the checks, so that the Retry further down reaches a forum that answers.
        forum->setFailure({});
        const std::string told = alertText();
        // Just the start is compared, as the rest may carry details. For an empty text this
        // comparison holds with any alert, so the count on the next line is what shows that none
        // is up.
        EXPECT_EQ(told.substr(0, std::strlen(c.alert)), c.alert) << told;
        EXPECT_EQ(UIAlertView::visibleAlertViews().size(), *c.alert ? 1u : 0u) << allAlerts();
        // Trouble with the connection says nothing about the password, so unlike a refusal it must
        // not delete the stored login.
        EXPECT_TRUE(storedLogin(demo_seed::DirectoryForumID).isComplete());
        EXPECT_EQ(!tabs->viewControllers().empty(), c.opens);
        // Opening and being logged in go together here: a failing central service does not keep
        // the forum's own login from succeeding.
        EXPECT_EQ(DataManager::sharedDataManager()->loggedIn(), c.opens);
        // The forum could not be reached, so its one alert is still up and holds the Retry button.
        if (!c.opens) {
            // Retry, now that the forum answers.
            ASSERT_TRUE(driver->pressAlertButton("Retry"));
            ASSERT_TRUE(settled(tabs));
            EXPECT_TRUE(DataManager::sharedDataManager()->loggedIn());
            EXPECT_FALSE(tabs->viewControllers().empty());
            EXPECT_EQ(allAlerts(), "") << "nothing left over the tabs";
        }
        // The alerts about the central service are still up at this point; they are closed without
        // their delegate, so that they cannot act on the forum.
        for (const auto& alert : UIAlertView::visibleAlertViews()) {
            alert->setDelegate({});
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // After a failed connection the tab bar is still in its navigation controller, where a
        // refused password would have sent the person home.
        EXPECT_TRUE(tabs->navigationController()) << "the forum stays open";
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
        home = std::dynamic_pointer_cast<test::HomeStandIn>(open("zd://home"));
    }
}

} // namespace
} // namespace zd
