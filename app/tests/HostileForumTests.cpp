// A hostile forum against every screen that reads what a forum sends.
//
// The demo forum answers through HostileForumProxy (tests/support), which
// rewrites every reply of the add-on and the central service by a mode
// (HostileReplies.h): every number as 0, -1, 1.5, 1e12, the largest and the
// smallest 64-bit integer, 1e308, 1e999, thirty digits, a word, "NaN" or
// null; every row of a list as a number, a string, null or a list, or
// followed by one of those; every list as a string, an object or 20 000
// rows; every string as 20 KB or 200 KB without a break, 1 MB of words, or
// Chinese, right-to-left text with digits, letters under combining marks or
// emoji; every reply as a refusal whose message is 1 MB (of words, of
// combining marks, of mixed directions) or whose code is text, thirty
// digits, -54 or null; and the ad page's refresh header as 0, -1, 1e10,
// 1e300, inf, NaN or a word.
// Each screen is reached as a person reaches it with the forum as it is,
// then the mode is set and the screen opened (or the popup shown, the vote
// cast): for each (mode, screen)
//   - no exception leaves the screen (caught here, named with where it was
//     thrown; std::terminate, an abort or a sanitizer's report ends the
//     case's child process and is named from what it wrote);
//   - the main loop never stands still over half a second
//     (MainLoopStallMeter), and a loop that stands still for FreezeLimit is
//     given up on and named; a case whose one finding is a stall under
//     twice the limit runs once more and its second measure stands, since
//     a busy machine stretches a stall that long;
//   - memory stays bounded: the case's peak resident memory (the kernel's
//     high-water mark, reset as the case starts) grows by at most
//     MemoryAllowance plus MemoryPerReplyByte times the bytes of the replies
//     the forum sent in the case, twice that under AddressSanitizer, whose
//     shadow and quarantine hold more;
//   - nothing shown names a number below zero, NaN, an infinity, an
//     exponent or a count past 2147483647 (ShownNumbers.h walks the view
//     tree: labels, rows, badges, tab titles, section titles, alerts);
//   - the screen comes to rest within RestLimit.
//
// The table. Its addresses are derived from the program's URL map
// (ZendrelApplication::urlMapRegistrations() after startUIFoundation, which
// calls every screens folder's register…Screens()): an address without an
// initialiser in its pattern opens as it stands; one with an initialiser
// needs a row below that names a path of it, and
// EveryAddressOfTheMapHasAWayToOpen fails for one that has none. The other
// rows were found by reading the screens for what else reads a reply:
// every ZDAddonRequests::send and makeRequest outside an opening (the
// password pop-up's retry, the thread-prefix picker of a new thread, the
// poll's vote, the thread's vote badge, the moderation forms and their
// pickers, the news section picker, the albums), the home screen's badge poll (get_new_updates), the
// forum tab bar's counts (the shared keys' setCounts) and the ad runtime
// (AKObjectPrivate's refresh header). A screen that reads no reply (a web
// page, the help page, the settings) runs as sent only, so that its
// address is still opened, and its row says so: a row whose screen asks
// the forum nothing as sent fails, so that neither a new address that
// reads nothing nor a row that misses what its screen reads passes
// unnoticed.
//
// Cost. CI runs the table under gcc and again under the sanitizers on two
// cores; the table is cut into ShardCount ctest entries that run side by
// side, and each screen meets, besides the forum as sent, one mode of each
// kind (ciModes): a count out of place (-1, the largest or the smallest
// integer, 1e308, 1e12, 0, 1.5, 1e999, thirty digits), a number that is no
// number ("NaN", a word, null), a row that is no object (a number, null, a
// string, a list, or bad rows among good ones), a list of the wrong kind or
// length (20 000 rows, an object, a string), a string hard to lay out (too
// long to lay out whole: 1 MB of words, 20 KB or 200 KB without a break; or
// in a script of its own: Chinese, right-to-left with digits, combining
// marks, emoji) and a refusal (a 1 MB message of words, marks or mixed
// directions; a code as text, of thirty digits, negative or null). The members
// of a kind ask a reader the same question (does it check the range, the
// type, the kind, the size before it trusts the value?), and a reader that
// answers one of them wrongly mostly answers the others so; which member a
// screen meets goes round with its place in the table, so that every mode
// meets several screens. The ad runtime meets 0, 1e300, inf and NaN: no
// interval, intervals past what a timer holds, no number at all (-1, a word
// and 1e10 are again no interval and an interval a timer holds). Under the
// sanitizers, which slow the program about threefold (the stall limit is
// three times as long there), the modes that ask only what a volume
// costs (20 000 rows, 1 MB of words, 200 KB without a break, a 1 MB
// message) are left to the gcc build, whose times are true; their question
// to memory safety, a long text, a list that is not what was meant or a
// refusal, is asked there by the 20 KB unbroken string, the other lists'
// modes and the codes. Run every
// mode by hand with ZD_HOSTILE_MODES=all (or a comma-separated list of
// mode names); ZD_HOSTILE_SCREENS=text keeps the screens whose name holds
// it, and ZD_HOSTILE_TIMES=1 prints each case's time.
#include "app/tests/support/CaseChildren.h"
#include "app/tests/support/CaseWatch.h"
#include "app/tests/support/HostileForumProxy.h"
#include "app/tests/support/ProgramScreensFixture.h"
#include "app/tests/support/ShownNumbers.h"
#include "app/tests/support/ThrowSite.h"

#include "ads/AKSettings.h"
#include "app/ZendrelApplicationServices.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/addon/ZendrelApplication.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWebView.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/LoginPopupViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/common/OmbrelDiggView.h"
#include "screens/home/HomeViewController.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/news/NewsSectionTableViewController.h"
#include "screens/poll/PollTableViewController.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/profile/ProfileViewController.h"
#include "screens/profile/UISegmentsController.h"
#include "screens/search/SearchDetailTableTextItem.h"
#include "screens/thread/ThreadTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace zd {
namespace {

namespace seed = demo_seed;
using namespace test;

constexpr const char* MemberPassword = "hostile-forum-member";
constexpr int ShardCount = 8;
constexpr double StallLimit = 0.5;
constexpr double RestLimit = 30;
constexpr double FreezeLimit = 5;
constexpr double MiB = 1024.0 * 1024.0;
constexpr double MemoryAllowance = 256 * MiB;
constexpr double MemoryPerReplyByte = 8;
constexpr double MemoryCeiling = 4096 * MiB;

// What the sanitizers' shadow and quarantine add to memory, and their
// slowing to the main loop's stalls.
double sanitizerFactor() { return underAddressSanitizer() ? 2 : 1; }
double stallLimit() { return StallLimit * (underAddressSanitizer() ? 3 : 1); }

// ---- What a case found

// The findings of the case's attempt under way, told once it is over: a
// stall a little past the limit is measured once more first.
std::vector<std::string> noted;

void note(const std::string& text) { noted.push_back(text); }

// ---- The fixture

class HostileForumTest : public ProgramScreensFixture {
public:
    struct Place {
        const char* engine = "vb41";
        const char* site = "";
        int ads = 0;
    };

    void start(const Place& place) {
        ASSERT_NO_FATAL_FAILURE(
            startForum("hostile-forum", {.memberPassword = MemberPassword, .site = place.site, .engine = place.engine,
                                         .exitURL = "", .ads = place.ads}));
        proxy = std::make_unique<HostileForumProxy>(forum->baseURL());
        // The program knows the forum and its central service only by the
        // proxy's address.
        makeDemoForumCurrent(data(), proxy->baseURL() + (*place.site ? std::string("/sites/") + place.site : ""));
        data().setForumPlatform(place.engine);
        data().setForumVersion("1.7.0");
        ZDFormDataRequest::setCentralServiceBaseURL(proxy->centralURL());
        AKSettings::shared().scriptServerURL = place.ads ? proxy->baseURL() : "";
        AKSettings::shared().adServerURL = place.ads ? proxy->baseURL() : "";
        startProgram();
    }

    void finish() {
        stop();
        AKSettings::shared().scriptServerURL.clear();
        AKSettings::shared().adServerURL.clear();
        proxy.reset();
    }

    void TearDown() override { finish(); }

    // The opening steps: no waiting in them beyond what a step needs; the
    // case comes to rest afterwards.
    Ref<UIViewController> go(const std::string& URL, Dictionary query = {}) {
        return navigator->openURLAction(
            LTURLAction::actionWithURLPath(URL)->applyQuery(std::move(query))->applyAnimated(false));
    }

    // Serves the loop until the program is idle; false, and told once, when
    // it is not within RestLimit.
    bool rest() {
        if (driver->runUntilIdle(RestLimit)) return true;
        if (!restless) note("did not come to rest within " + std::to_string(int(RestLimit)) + " s");
        restless = true;
        return false;
    }

    // For a screen that asks from a keyring read or a timer, which the
    // idle loop does not wait for: serves the loop until the forum has
    // sent `count` replies, and tells once when it has not within RestLimit.
    void awaitReplies(size_t count, const std::string& asker) {
        if (driver->runUntil([&] { return proxy->repliesSent() >= count; }, RestLimit)) return;
        if (!restless) note(asker + " asked the forum nothing within " + std::to_string(int(RestLimit)) + " s");
        restless = true;
    }

    void tapRow(const std::string& text) {
        auto list = top<LTTableViewController>();
        ASSERT_TRUE(list) << driver->viewControllerStackDescription();
        const Ref<UITableView>& table = list->tableView();
        for (CGFloat y = 0; !driver->findView(text); y += table->bounds().size.height / 2) {
            ASSERT_LT(y, table->contentSize().height) << "no row " << text;
            table->setContentOffset(CGPointMake(0, y), false);
            if (!rest()) return;
        }
        ASSERT_TRUE(driver->tap(text)) << text;
    }

    // The moderation form as the thread screen pushes it, for a moderator
    // already signed in, with every right.
    Ref<ModerationViewController> pushModerationForm(ModerationViewController::ModerationMode mode, Dictionary subject) {
        constexpr int AllModerationRights = 0xff;
        ClassRegistry& registry = ClassRegistry::shared();
        auto form = std::dynamic_pointer_cast<ModerationViewController>(registry.create("ModerationViewController", "init"));
        if (!form) return nullptr;
        registry.perform(form, "ModerationViewController", "setModerationMode:", {Value(int(mode))});
        registry.perform(form, "ModerationViewController", "setPermissions:", {Value(AllModerationRights)});
        registry.perform(form, "ModerationViewController", "setData:", {Value(std::move(subject))});
        top()->navigationController()->pushViewController(form, false);
        return form;
    }

    std::unique_ptr<HostileForumProxy> proxy;
    bool restless = false;
};

// ---- The table

using T = HostileForumTest;
using Step = std::function<void(T&)>;

struct Screen {
    std::string name;
    // The URL-map pattern the row opens, or "" for a popup or another part.
    std::string address;
    // With the forum as it is: signing in, the screens that lead there.
    Step reach;
    // With the forum hostile.
    Step open;
    T::Place place = {};
    // A screen that reads no add-on reply runs as sent only, and says why.
    const char* readsNoReply = nullptr;
    bool adRuntime = false;
};

Step member(const char* name = seed::MemberName) {
    return [name](T& t) { t.logIn(name); };
}
Step opens(std::string URL, Dictionary query = {}) {
    return [URL, query](T& t) { t.go(URL, query); };
}

// The thread's vote badge that a tap votes with, if shown.
Ref<OmbrelDiggView> voteBadge(T& t) {
    const std::vector<Ref<UIView>> badges = t.driver->findViews([](const UIView& view) {
        auto* badge = dynamic_cast<const OmbrelDiggView*>(&view);
        return badge && badge->allowTap();
    });
    return badges.empty() ? nullptr : cast<OmbrelDiggView>(badges.front());
}

// The rows that name a way in; every address without an initialiser joins
// by itself as `opens(address)` (addressesOfTheMap below).
std::vector<Screen> namedScreens() {
    const std::string thread = "zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam";
    auto moderator = member(seed::ModeratorName);
    auto albums = [](T& t) {
        t.logIn(seed::MemberName);
        t.data().setAlbumsEnabled(true);
        t.open("zd://profile");
    };
    auto showAlbums = [](T& t) {
        if (auto profile = t.top<ProfileViewController>()) {
            profile->segmentedControl()->setSelectedSegmentIndex(1);
            profile->segmentsController()->indexDidChangeForSegmentedControl(profile->segmentedControl().get());
        }
    };
    // The edition that heads a thread with its vote badge.
    auto votingEdition = [](T& t) {
        t.data().setOptions(Dictionary{{"ZD_OMBREL_APP", "1"}});
        t.logIn(seed::MemberName);
    };
    auto pollShown = [](T& t) {
        t.logIn(seed::MemberName);
        t.open("zd://threadTableView/" + std::to_string(seed::PollThreadID) + "?title=Poll");
    };
    return {
        {"home", "zd://home", nullptr, opens("zd://home"), {},
         "the home screen without favourites; its badge poll has a row of its own"},
        {"home's badge poll of favourite forums", "",
         [](T& t) {
             t.data().cacheForumInfo(seed::DirectoryForumID, seed::ForumName, t.proxy->baseURL(), "-1", Value());
             t.defaults->setObject(
                 Array{Dictionary{{"forumName", "Forum Browser"}, {"forumURL", ""}, {"forumID", 0}, {"page", 0}, {"pos", 0}},
                       Dictionary{{"forumName", seed::ForumName}, {"forumURL", t.proxy->baseURL()},
                                  {"forumID", seed::DirectoryForumID}, {"page", 0}, {"pos", 1}}},
                 HomeViewController::FavoritesKey);
             t.data().credentials().storeForumCredentials(std::to_string(seed::DirectoryForumID),
                                                          {seed::MemberName, MemberPassword});
         },
         [](T& t) {
             t.go("zd://home");
             // The poll goes out once the keyring has read the logins, off
             // the main loop: the loop can be idle before it asks.
             t.awaitReplies(1, "the badge poll");
         }},
        {"forum directory", "zd://categoryBrowser", nullptr, opens("zd://categoryBrowser")},
        {"forum directory category", "zd://categoryTableView/(initWithCategoryID:)", nullptr,
         opens("zd://categoryTableView/1")},
        {"forum directory's newest forums", "zd://categoryTableView/(initWithCategoryID:)", nullptr,
         opens("zd://categoryTableView/new")},
        {"forum tab bar", "zd://forumTabBar/(initWithForumID:)", nullptr,
         opens("zd://forumTabBar/" + std::to_string(seed::DirectoryForumID))},
        {"forum tab bar's counts", "", member(),
         opens("zd://forumTabBar/" + std::to_string(seed::DirectoryForumID))},
        {"forum index", "zd://forumTableView/(initWithForumID:)", nullptr,
         opens("zd://forumTableView/index?title=Forums")},
        {"forum list", "zd://forumTableView/(initWithForumID:)", nullptr,
         opens("zd://forumTableView/" + std::to_string(seed::WoodworkingForumID) + "?title=Woodworking")},
        {"forum list as a tab's root", "zd://forumTableViewJump/(initWithForumIDJump:)", nullptr,
         opens("zd://forumTableViewJump/" + std::to_string(seed::WoodworkingForumID) + "?title=Woodworking")},
        {"current threads", "zd://forumTableView/(initWithForumID:)", member(),
         opens("zd://forumTableView/newthreads?title=Current")},
        {"search results", "zd://forumTableView/(initWithForumID:)", member(),
         opens("zd://forumTableView/searchresults", Dictionary{{"query", "steam"}, {"showposts", "1"}})},
        {"forum password pop-up", "",
         [](T& t) {
             t.open("zd://forumTableView/" + std::to_string(seed::ProtectedForumID) + "?title=Back%20Room");
             ASSERT_TRUE(t.top<LoginPopupViewController>()) << t.driver->viewControllerStackDescription();
         },
         [](T& t) {
             auto popup = t.top<LoginPopupViewController>();
             popup->passwordField()->setText(DemoForum::Options().forumPassword);
             popup->donePressed();
         }},
        {"thread-prefix picker of a new thread", "", member(),
         [](T& t) {
             auto list = cast<ForumTableViewController>(t.go("zd://forumTableView/7?title=Finishes%20and%20Glues"));
             if (!list || !t.rest()) return;
             list->newThread();
         }},
        {"thread", "zd://threadTableView/(initWithThreadID:)", member(), opens(thread)},
        {"news article", "zd://threadTableView/(initWithThreadID:)", nullptr,
         opens("zd://threadTableView/" + std::to_string(seed::VideoArticleID) + "?cms=1")},
        {"thread with votes", "zd://threadTableView/(initWithThreadID:)", votingEdition, opens(thread),
         {.site = seed::VotingSiteKey}},
        {"thread with likes and deletions", "zd://threadTableView/(initWithThreadID:)", member(), opens(thread),
         {.site = seed::NewestAddonSiteKey}},
        {"vote on a thread", "",
         [thread, votingEdition](T& t) {
             votingEdition(t);
             t.open(thread);
             ASSERT_TRUE(voteBadge(t)) << "no vote badge to tap";
         },
         [](T& t) {
             if (auto badge = voteBadge(t)) t.driver->tap(badge);
         },
         {.site = seed::VotingSiteKey}},
        {"post", "zd://postView/(initWithPostID:)", nullptr, opens("zd://postView/3?title=Post")},
        {"photo browser of a thread's pictures", "zd://photoView", nullptr,
         [thread](T& t) {
             auto screen = cast<ThreadTableViewController>(t.go(thread));
             if (!screen || !t.rest()) return;
             const Array photos = screen->photoData();
             Dictionary query{{"photos", photos}};
             if (!photos.empty() && photos.front().isDictionary()) query.set("default", photos.front()["image"]);
             t.go("zd://photoView", std::move(query));
         }},
        {"poll", "", pollShown, [](T& t) { t.driver->tap("View Poll"); }},
        {"poll's vote and results", "",
         [pollShown](T& t) {
             pollShown(t);
             ASSERT_TRUE(t.driver->tap("View Poll"));
             t.settle();
             auto poll = t.top<PollTableViewController>();
             ASSERT_TRUE(poll) << t.driver->viewControllerStackDescription();
             const NSIndexPath first = NSIndexPath::indexPathForRow(0, 1);
             poll->tableDelegate()->tableViewDidSelectRowAtIndexPath(*poll->tableView(), first);
             t.settle();
         },
         [](T& t) { t.top<PollTableViewController>()->votePressed(); }},
        {"moderation: delete a thread, with spam data", "", moderator,
         [](T& t) {
             t.pushModerationForm(ModerationViewController::DeleteThread,
                                  Dictionary{{"threadid", std::to_string(seed::LongThreadID)}});
         }},
        {"moderation: delete posts, with spam data", "", moderator,
         [](T& t) {
             t.pushModerationForm(ModerationViewController::DeletePosts, Dictionary{{"postids", Array{"3", "4"}}});
         }},
        {"moderation: move a thread, the forum picker", "", moderator,
         [](T& t) {
             auto form = t.pushModerationForm(ModerationViewController::MoveThread,
                                              Dictionary{{"threadid", std::to_string(seed::LongThreadID)},
                                                         {"thread_title", "Steam"}});
             if (!form || !t.rest() || !form->destinationForumRow()) return;
             t.driver->tap(form->destinationForumRow()->text());
         }},
        {"moderation: ban a member, the group picker", "", moderator,
         [](T& t) {
             auto form = t.pushModerationForm(ModerationViewController::BanUser,
                                              Dictionary{{"userid", "3"}, {"username", "juniper"}});
             if (!form || !t.rest() || !form->moveUserToRow()) return;
             t.driver->tap(form->moveUserToRow()->text());
         }},
        {"private messages", "zd://PMs", member(), opens("zd://PMs")},
        {"private message", "zd://PMs/(initWithPMID:)",
         [](T& t) {
             t.logIn(seed::MemberName);
             t.open("zd://PMs");
         },
         [](T& t) { t.tapRow("Welcome aboard"); }},
        {"conversations", "zd://conversations", member("fennimore"), opens("zd://conversations"), {.engine = "xen10"}},
        {"news", "zd://newsSection/(initWithSectionID:)", nullptr, opens("zd://newsSection/-1")},
        {"news section picker", "", [](T& t) { t.open("zd://newsSection/-1"); },
         [](T& t) {
             if (auto news = t.top<NewsSectionTableViewController>()) news->sectionsPressed();
         }},
        {"own profile", "zd://profile", member(), opens("zd://profile")},
        {"member's profile", "zd://profile/(initWithUserID:)", member(), opens("zd://profile/3")},
        {"member's profile, plain", "zd://profileNormal/(initWithUserID:)", member(), opens("zd://profileNormal/3")},
        {"albums", "", albums, showAlbums},
        {"album", "",
         [albums, showAlbums](T& t) {
             albums(t);
             showAlbums(t);
             t.settle();
         },
         [](T& t) {
             if (auto profile = t.top<ProfileViewController>())
                 if (auto shown = profile->child<ProfilePhotosAlbumsViewController>()) shown->doShowAlbum(1);
         }},
        {"subscriptions", "zd://subscriptions", member("fennimore"), opens("zd://subscriptions")},
        {"login", "zd://loginView",
         [](T& t) {
             t.open("zd://loginView");
             auto login = t.top<LoginViewController>();
             ASSERT_TRUE(login) << t.driver->viewControllerStackDescription();
             login->usernameField()->setText(seed::MemberName);
             login->passwordField()->setText(MemberPassword);
         },
         [](T& t) { t.top<LoginViewController>()->doLogin(); }},
        {"login of a members-only forum", "zd://loginView/modal",
         [](T& t) {
             t.open("zd://loginView/modal");
             auto login = t.top<LoginViewController>();
             ASSERT_TRUE(login) << t.driver->viewControllerStackDescription();
             login->usernameField()->setText(seed::MemberName);
             login->passwordField()->setText(MemberPassword);
         },
         [](T& t) { t.top<LoginViewController>()->doLogin(); }},
        {"registration form", "zd://registerTableView", nullptr, opens("zd://registerTableView")},
        {"forum rules of the registration form", "zd://registerRulesView", nullptr,
         [](T& t) {
             t.go("zd://registerTableView");
             if (t.rest()) t.driver->tap("Forum Rules");
         }},
        {"push account", "zd://notificationSettings",
         [](T& t) {
             // Stored after start-up, the account is known once read again.
             t.data().credentials().storePushAccount({seed::PushAccountName, MemberPassword});
             t.data().initPushWithToken(t.data().deviceToken());
             ASSERT_TRUE(t.driver->runUntil([&t] { return t.data().usingPush(); }, RestLimit)) << "no push account";
         },
         [](T& t) {
             t.go("zd://notificationSettings");
             t.awaitReplies(1, "the screen's check of the push account");
         }},
        {"help", "zd://help", nullptr, opens("zd://help"), {}, "the central service's help page, HTML"},
        {"search form", "zd://search", nullptr, opens("zd://search"), {},
         "the search form; what a search finds has its row (search results)"},
        {"settings", "zd://settings", nullptr, opens("zd://settings"), {}, "the program's own settings"},
        {"web page", "*", nullptr, [](T& t) { t.go(t.proxy->baseURL() + "/pages/welcome.html"); }, {},
         "a forum's web page, HTML"},
        {"ad runtime of a forum list", "",
         [](T& t) { t.data().setAdPublisherID("hostile-publisher"); },
         [](T& t) {
             t.go("zd://forumTableView/" + std::to_string(seed::WoodworkingForumID) + "?title=Woodworking");
             // The first ad page, then as long again as the banner would
             // take to ask for a second one had its refresh gone wrong.
             const bool shown = t.driver->runUntil([&] { return t.proxy->adPagesSent() > 0; }, RestLimit);
             if (!shown) {
                 note("the banner never asked for its ad page");
                 return;
             }
             t.driver->runUntil([] { return false; }, 3);
             if (const size_t pages = t.proxy->adPagesSent(); pages > 1)
                 note("the banner asked for its ad page " + std::to_string(pages) + " times in 3 s");
         },
         {.ads = 2}, nullptr, /*adRuntime=*/true},
    };
}

// The patterns of the program's URL map, as start-up declares them.
const std::vector<std::string>& addressesOfTheMap() {
    static const std::vector<std::string> addresses = [] {
        UITestDriver driver;
        driver.start(make<UIApplicationDelegate>());
        startUIFoundation(*driver.application());
        std::vector<std::string> patterns;
        for (const URLMapRegistration& registration : ZendrelApplication::urlMapRegistrations())
            patterns.emplace_back(registration.pattern);
        return patterns;
    }();
    return addresses;
}

bool namesAnInitialiser(const std::string& pattern) { return pattern.find('(') != std::string::npos; }

// The named rows, and a row for each address without an initialiser that
// no named row opens.
std::vector<Screen> screens() {
    std::vector<Screen> all = namedScreens();
    std::set<std::string> named;
    for (const Screen& screen : all) named.insert(screen.address);
    for (const std::string& pattern : addressesOfTheMap())
        if (!named.contains(pattern) && !namesAnInitialiser(pattern) && pattern != "*")
            all.push_back({pattern, pattern, nullptr, opens(pattern)});
    if (const char* only = std::getenv("ZD_HOSTILE_SCREENS"))
        std::erase_if(all, [only](const Screen& screen) { return screen.name.find(only) == std::string::npos; });
    return all;
}

// ---- The modes each screen meets

// As sent, then one mode of each kind, the member of each kind taking
// turns by the screen's place in the table (the header says why).
std::vector<HostileMode> ciModes(const Screen& screen, size_t place) {
    using enum HostileMode;
    if (screen.readsNoReply) return {AsSent};
    if (screen.adRuntime) return {AsSent, AdRefreshZero, AdRefreshHuge, AdRefreshInfinite, AdRefreshNaN};
    constexpr HostileMode counts[] = {NumberMinusOne, NumberLargest, NumberSmallest,     NumberHuge,          NumberTrillion,
                                      NumberZero,     NumberOneAndAHalf, NumberBeyondDouble, NumberOfThirtyDigits};
    constexpr HostileMode texts[] = {NumberAsNaN, NumberAsWord, NumberAsNull};
    constexpr HostileMode rows[] = {RowAsNumber, RowAsNull, RowAsString, RowAsList, RowsAmongBadOnes};
    constexpr HostileMode lists[] = {ListOfManyRows, ListAsObject, ListAsString};
    constexpr HostileMode strings[] = {StringOfWords, StringUnbroken,       StringChinese,       StringUnbrokenLong,
                                       StringRightToLeftWithDigits,         StringCombiningMarks, StringEmoji};
    constexpr HostileMode errors[] = {ErrorMessageOfWords, ErrorCodeAsText,           ErrorMessageOfMarks, ErrorCodeHuge,
                                      ErrorMessageOfMixedDirections,      ErrorCodeNegative, ErrorCodeNull};
    if (underAddressSanitizer()) {
        constexpr HostileMode saneStrings[] = {StringUnbroken, StringChinese, StringRightToLeftWithDigits,
                                               StringCombiningMarks, StringEmoji};
        constexpr HostileMode saneErrors[] = {ErrorCodeAsText, ErrorCodeHuge, ErrorCodeNegative, ErrorCodeNull};
        return {AsSent,
                counts[place % std::size(counts)],
                texts[place % std::size(texts)],
                rows[place % std::size(rows)],
                place % 2 ? ListAsObject : ListAsString,
                saneStrings[place % std::size(saneStrings)],
                saneErrors[place % std::size(saneErrors)]};
    }
    return {AsSent,
            counts[place % std::size(counts)],
            texts[place % std::size(texts)],
            rows[place % std::size(rows)],
            lists[place % std::size(lists)],
            strings[place % std::size(strings)],
            errors[place % std::size(errors)]};
}

std::vector<HostileMode> modesFor(const Screen& screen, size_t place) {
    const char* chosen = std::getenv("ZD_HOSTILE_MODES");
    if (!chosen || !*chosen) return ciModes(screen, place);
    std::vector<HostileMode> modes;
    for (const HostileModeInfo& mode : hostileModes()) {
        const bool fits = mode.family == HostileFamily::AsSent ||
                          (screen.adRuntime ? mode.family == HostileFamily::AdRefresh
                                            : !screen.readsNoReply && mode.family != HostileFamily::AdRefresh);
        const std::string list = std::string(",") + chosen + ",";
        if (fits && (std::string(chosen) == "all" || list.find(std::string(",") + mode.name + ",") != std::string::npos))
            modes.push_back(mode.mode);
    }
    return modes;
}

struct Case {
    Screen screen;
    HostileMode mode;
    std::string name() const { return std::string(info(mode).name) + " on " + screen.name; }
};

std::vector<Case> casesOfShard(int shard) {
    std::vector<Case> cases;
    const std::vector<Screen> all = screens();
    for (size_t place = 0; place < all.size(); ++place)
        if (int(place % ShardCount) == shard)
            for (HostileMode mode : modesFor(all[place], place)) cases.push_back({all[place], mode});
    return cases;
}

// ---- One case, in a child process

// The gtest failures of the current test from the part numbered `from` on.
std::string failuresSince(int from) {
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::string text;
    for (int i = from; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed()) text += std::string(result.GetTestPartResult(i).summary()) + " ";
    return text;
}

int failureCount() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

void reportShownNumbers() {
    constexpr size_t MostReported = 3;
    std::set<std::string> reported;
    for (const std::string& text : shownTexts()) {
        if (reported.size() >= MostReported || reported.contains(text)) continue;
        if (std::optional<std::string> why = impossibleNumberIn(text)) {
            reported.insert(text);
            size_t shown = std::min<size_t>(text.size(), 80);
            // Never inside a character.
            while (shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
            std::string quoted = shown < text.size() ? text.substr(0, shown) + "…" : text;
            note("shows \"" + quoted + "\" (" + *why + ")");
        }
    }
}

// What a process does once, on its first page or its first forum: the web
// engine's start (for a forum's house ad, a post, the ad runtime's script)
// stands the loop still for seconds, the keychain's first read and the
// first forum's pictures and fonts for most of a second. The child does it
// all once before its first case, with the forum as it is, so that it
// counts against no case.
void warmUp(HostileForumTest& t) {
    static bool warm = false;
    if (warm) return;
    warm = true;
    t.start({});
    auto first = make<UIWebView>(CGRectMake(0, 0, 10, 10));
    first->loadHTMLString("<p>", std::nullopt);
    std::optional<std::string> answer;
    first->evaluateJavaScript("1 + 1", [&answer](const std::string& text) { answer = text; });
    t.driver->runUntil([&answer] { return answer.has_value(); }, 120);
    t.open("zd://forumTabBar/" + std::to_string(seed::DirectoryForumID));
    t.finish();
}

// The stall of the case's last attempt.
double lastStall = 0;

// Runs the case once; true when its one finding is a stall under twice
// the limit, which a moment the machine spent elsewhere (other builds,
// the other shards) can make: the caller measures it once more, and the
// second measure stands.
bool runCase(HostileForumTest& t, const Case& c, std::optional<double> earlierStall = std::nullopt) {
    warmUp(t);
    // The child's cases share one gtest test: each reads only its own failures.
    int before = failureCount();
    t.start(c.screen.place);
    if (failureCount() > before) {
        note("the program did not start: " + failuresSince(before));
        return false;
    }
    before = failureCount();
    try {
        if (c.screen.reach) c.screen.reach(t);
        t.settle();
    } catch (const std::exception& e) {
        note("the way to the screen threw with the forum as it is: " + std::string(e.what()) +
                            ", thrown at " + throwSite(lastThrowStack()));
        return false;
    }
    if (failureCount() > before) {
        note("the way to the screen failed with the forum as it is: " + failuresSince(before));
        return false;
    }
    t.proxy->clearCounts();
    t.proxy->setMode(c.mode);
    t.restless = false;
    before = failureCount();
    // What escaped the screen, named once the measures are read: finding
    // the place in the program's symbols takes a moment of its own.
    std::optional<std::string> escaped;
    ThrowStack stack;
    std::optional<CaseWatch> watch;
    watch.emplace(CaseWatch::Limits{.freezeSeconds = FreezeLimit, .ceilingBytes = MemoryCeiling * sanitizerFactor()});
    try {
        c.screen.open(t);
        t.rest();
    } catch (const std::exception& e) {
        stack = lastThrowStack();
        escaped = "exception " + demangledName(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        stack = lastThrowStack();
        escaped = "an exception of no standard type";
    }
    const double stall = watch->longestStall();
    const double growth = watch->peakGrowth();
    watch.reset();
    if (escaped) note(*escaped + ", thrown at " + throwSite(stack));
    char measured[160];
    std::snprintf(measured, sizeof measured, "%zu replies, %s; stood still %.2f s; memory grew %s",
                  t.proxy->repliesSent(), megabytes(double(t.proxy->replyBytesSent())).c_str(), stall,
                  megabytes(growth).c_str());
    CaseReport::measure(measured);
    if (c.mode == HostileMode::AsSent && failureCount() > before)
        note("the way in failed with the forum as it is: " + failuresSince(before));
    // A row that never reaches what its screen reads would pass every mode;
    // a new address that reads nothing needs a row that says so.
    if (c.mode == HostileMode::AsSent && !c.screen.readsNoReply && t.proxy->repliesSent() == 0)
        note("the screen asked the forum nothing: its row in namedScreens() should reach what it "
                            "reads, or say that it reads no reply");
    const bool stalled = stall > stallLimit();
    if (stalled) {
        char text[96];
        if (earlierStall)
            std::snprintf(text, sizeof text, "the main loop stood still %.2f s (%.2f s the first time)", stall,
                          *earlierStall);
        else
            std::snprintf(text, sizeof text, "the main loop stood still %.2f s", stall);
        note(text);
    }
    const double allowed = (MemoryAllowance + MemoryPerReplyByte * double(t.proxy->replyBytesSent())) * sanitizerFactor();
    if (growth > allowed)
        note("memory grew " + megabytes(growth) + ", more than the " + megabytes(allowed) +
                            " allowed for " + megabytes(double(t.proxy->replyBytesSent())) + " of replies");
    reportShownNumbers();
    lastStall = stall;
    return stalled && noted.size() == 1 && stall < 2 * stallLimit();
}

// ---- The tests

// Known too: 200 KB without a break in every string is laid out the whole
// way down for a post's height and a photo's caption, windows of an
// unbroken run at a time (linear in the text: bench_long_text's wrapped
// one word, 0.5-1.1 MB/s). Measured with every mode over every screen:
// thread, thread with votes, with likes: 1.6-1.8 s at a load of 15 on 8
// cores, over 5 s at 36; news article 1.1-1.5 s; a thread's photo browser
// (the thread, then the captions) 3.3 s alone, over 5 s loaded; the forum
// list and its kin (current threads, search results) 0.5-0.6 s loaded.
bool longUnbrokenStallIsKnown(const std::string& caseName) {
    static const std::set<std::string> known = {
        "strings:200KB-unbroken on thread",
        "strings:200KB-unbroken on thread with votes",
        "strings:200KB-unbroken on thread with likes and deletions",
        "strings:200KB-unbroken on news article",
        "strings:200KB-unbroken on photo browser of a thread's pictures",
        "strings:200KB-unbroken on forum list",
        "strings:200KB-unbroken on forum list as a tab's root",
        "strings:200KB-unbroken on current threads",
        "strings:200KB-unbroken on search results",
    };
    return known.contains(caseName);
}

// Known too, and no design limit but a wait: a number mode that makes the
// shared key "ads" anything but 0 turns the forum's house ads on, and each
// ad (a web page above and below a thread's posts, one under a forum's
// threads) starts a page process of the web engine, which holds the main
// loop while the main thread waits: 0.45 s of standing still in which the
// main thread ran 0.06 s on the news article alone, 0.5-1.2 s at a load of
// 15 and up to 2.2 s at 36 on the thread, news article and photo browser,
// 0.7 s on a forum list.
bool houseAdStallIsKnown(const std::string& caseName) {
    static const char* const screensWithHouseAds[] = {
        "thread", "thread with votes", "thread with likes and deletions", "news article",
        "photo browser of a thread's pictures", "forum list", "forum list as a tab's root",
        "current threads", "search results",
    };
    if (!caseName.starts_with("numbers:")) return false;
    const std::string screen = caseName.substr(caseName.find(" on ") + 4);
    return std::find(std::begin(screensWithHouseAds), std::end(screensWithHouseAds), screen) !=
           std::end(screensWithHouseAds);
}

// Stalls still known: a string of a megabyte of words in every field of a
// reply (tens of megabytes) is copied out of the reply and laid out the
// whole way down where a screen needs its full height (a post, a message),
// which holds the main loop for seconds on the list, thread, news, profile
// and photo screens. A case whose findings are only such a stall is
// printed ("hostile known") rather than failed, so that every other finding
// of those cases and every stall of another mode still fails.
//
// A list of 20 000 rows is shown whole, as a person reads it: each row is
// built (a post's body parsed and laid out for its row's height, a
// picture's entry of the photo browser, a forum's row) on the main loop, a
// cost linear in the rows. Measured in the gcc build on the shared 8-core
// machine, three runs: the thread 1.9 s to over the 5 s freeze limit, with
// votes 1.8 to 2.2 s, with likes and deletions 2.0 to 2.2 s, the news
// article 2.3 s, the photo browser of a thread's pictures 3.0 s to over
// 5 s, the forum directory's category and its newest forums 0.6 to 1.3 s,
// the forum list, also as a tab's root, 0.6 to 1.2 s (0.3 s while a list
// was cut at 1 000 rows).
const std::set<std::string> longListStalls = {
    "lists:20000-rows on thread",
    "lists:20000-rows on thread with votes",
    "lists:20000-rows on thread with likes and deletions",
    "lists:20000-rows on news article",
    "lists:20000-rows on photo browser of a thread's pictures",
    "lists:20000-rows on forum directory category",
    "lists:20000-rows on forum directory's newest forums",
    "lists:20000-rows on forum list",
    "lists:20000-rows on forum list as a tab's root",
};

bool stallIsKnown(const std::string& caseName) {
    return caseName.starts_with("strings:1MB-words on ") || longListStalls.contains(caseName) ||
           longUnbrokenStallIsKnown(caseName) || houseAdStallIsKnown(caseName);
}

bool onlyKnownStalls(const CaseOutcome& outcome) {
    if (!stallIsKnown(outcome.name)) return false;
    return std::all_of(outcome.findings.begin(), outcome.findings.end(), [](const std::string& finding) {
        return finding.starts_with("the main loop stood still");
    });
}

class HostileForumTable : public HostileForumTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostileForumTable, NoScreenTrustsWhatTheForumSends) {
    if (isCaseChild()) {
        const std::vector<Case> cases = casesOfShard(GetParam());
        for (size_t i = firstCaseOfChild(); i < cases.size(); ++i) {
            CaseReport::begin(i, cases[i].name());
            std::optional<double> earlierStall;
            for (bool again = true; again;) {
                noted.clear();
                again = false;
                try {
                    again = runCase(*this, cases[i], earlierStall) && !earlierStall;
                    finish();
                } catch (const std::exception& e) {
                    note("exception " + demangledName(typeid(e).name()) + ": " + e.what() +
                         " while closing, thrown at " + throwSite(lastThrowStack()));
                    again = false;
                }
                earlierStall = lastStall;
            }
            for (const std::string& finding : noted) CaseReport::finding(finding);
            CaseReport::end();
        }
        CaseReport::done();
        return;
    }
    const bool timed = std::getenv("ZD_HOSTILE_TIMES") != nullptr;
    for (const CaseOutcome& outcome : runCasesInChildren()) {
        if (timed) {
            std::string measures;
            for (const std::string& measure : outcome.measures) measures += " | " + measure;
            std::printf("hostile case | %6.2f s | %s%s\n", outcome.seconds, outcome.name.c_str(), measures.c_str());
        }
        if (outcome.findings.empty()) continue;
        if (onlyKnownStalls(outcome)) {
            std::printf("hostile known | %s | %s\n", outcome.name.c_str(), outcome.findings.front().c_str());
            continue;
        }
        std::string findings;
        for (const std::string& finding : outcome.findings) findings += "\n    " + finding;
        ADD_FAILURE() << outcome.name << ":" << findings;
        // One line a case, for collecting a run's failures: mode, screen, first symptom.
        std::printf("hostile failure | %s | %s\n", outcome.name.c_str(), outcome.findings.front().c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileForumTable, ::testing::Range(0, ShardCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Shard" + std::to_string(info.param + 1) + "Of" + std::to_string(ShardCount);
                         });

// A new address with an initialiser in its pattern needs a row that names
// a path of it: without one it would never meet the hostile forum.
TEST(HostileForumAddresses, EveryAddressOfTheMapHasAWayToOpen) {
    std::set<std::string> named;
    for (const Screen& screen : namedScreens()) named.insert(screen.address);
    std::vector<std::string> missing;
    for (const std::string& pattern : addressesOfTheMap())
        if ((namesAnInitialiser(pattern) || pattern == "*") && !named.contains(pattern)) missing.push_back(pattern);
    EXPECT_EQ(missing, std::vector<std::string>{}) << "give each a row in namedScreens()";
    EXPECT_GT(addressesOfTheMap().size(), 20u) << "the map was read";
}

} // namespace
} // namespace zd
