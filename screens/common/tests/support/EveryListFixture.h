// Every list a forum's reply fills, against one site that answers every
// command with the same data: the thread, the messages, the conversations,
// the subscriptions, the albums (on their own, as the profile's Photos
// segment holds them), a forum's threads, search results and the news. A
// test serves the data its lists read (`served`, else `standingData()`),
// opens each list of `screens()` and reads what it holds.
#pragma once

#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/tests/support/TestFolder.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/common/tests/support/ScreenTestEnd.h"
#include "screens/common/tests/support/StyleServices.h"
#include "screens/forum/ForumScreens.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/MessageScreens.h"
#include "screens/messages/PMTableViewController.h"
#include "screens/news/NewsScreens.h"
#include "screens/news/NewsSectionTableViewController.h"
#include "screens/profile/ProfilePhotosAlbumsViewController.h"
#include "screens/subscriptions/SubscriptionScreens.h"
#include "screens/subscriptions/SubscriptionViewController.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/ThreadScreens.h"
#include "screens/thread/ThreadTableViewController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd::test {

// One list: how it opens, whether it still loads, the count it
// keeps and its strip, if any.
struct PagedScreen {
    // Tests pick lists out by this text, for example to expect another count of "thread", so
    // renaming an entry changes what they check.
    const char* name;
    // Opens a new request for the screen and gives null if what came up is not a table screen, so
    // check it before using the other functions.
    std::function<Ref<LTTableViewController>()> open;
    std::function<bool(LTTableViewController&)> loading;
    // Empty for a list whose entry offers no total, which is different from a total of 0.
    std::function<std::optional<std::int64_t>(LTTableViewController&)> count;
    // Null for a list without a strip; a strip that is there may still hold no tabs.
    std::function<Ref<PageTabStrip>(LTTableViewController&)> strip;
};

// Casts to a reference, so a screen of the wrong type throws std::bad_cast instead of giving null.
// Pass each entry's functions only the screen that its own open() returned.
template <typename Screen>
Screen& as(LTTableViewController& screen) {
    return dynamic_cast<Screen&>(screen);
}

// A derived fixture overrides standingData() for its usual reply, and a test can set served to
// replace it. The route asks for both at every request, so the data can change between two pages
// of one open screen.
class EveryListFixture : public ::testing::Test {
protected:
    // The order matters: defaults and services come before the preferences are read, the forum is
    // made current before any screen opens, and the screen classes are registered before the URL
    // map is filled from them.
    void SetUp() override {
        testFolder.emplace("every-list");
        defaults = useFolderDefaults(*testFolder);
        // Set before the first use of data() in this method.
        DataManager::setServices(std::make_shared<StyleServices>());
        data().readPreferences();
        DefaultStyleSheet::install();
        // The data is put into the success envelope here, so served and standingData() hold only
        // the inner object. value_or evaluates its argument first, so standingData() runs even
        // when served is set. Change what either reads only while no request is under way.
        site.route("/zendrel/request.php", [this](const RecordedRequest&) {
            return Reply::text(R"({"success":true,"data":)" + served.value_or(standingData()) + "}",
                               "application/json");
        });
        // The forum's address is the local test site, which is how the screens' commands end up at
        // the route above.
        data().cacheForumInfo(99, "Counting Forum", site.url(""), "", Value());
        data().setCurrentForumID(99);
        data().setForumPlatform("vb41");
        data().setForumVersion("1.7.0");
        data().setLoggedIn(true);
        data().setLoggedInUsername("ann");

        // Created here and not with the fixture, so that it starts after the data manager and the
        // style sheet are in place.
        driver.emplace();
        driver->start(make<UIApplicationDelegate>());
        // Keeps replies stored on disk from standing in for requests, which tests count to see
        // that a page was really asked for.
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        // These calls must come before the loop over the URL registrations below, which passes
        // over any class not yet known.
        registerForumScreens();
        registerThreadScreens();
        registerMessageScreens();
        registerSubscriptionScreens();
        registerNewsScreens();
        navigator = LTNavigator::navigator();
        // The navigator uses the same defaults as the test, which live in the test's own folder.
        navigator->setDefaults(defaults);
        const Ref<LTURLMap>& map = navigator->URLMap();
        // The albums on their own, as the profile's Photos segment holds them.
        ClassRegistry::shared().registerInitializer("ProfilePhotosAlbumsViewController", "init",
                                                    [] { return make<ProfilePhotosAlbumsViewController>(); });
        // The map names the class as text, so the initializer registered just above is what lets
        // this URL create the screen.
        map->fromToViewController("zd://albums", "ProfilePhotosAlbumsViewController");
        using Kind = URLMapRegistration::Kind;
        // Fills the map from the application's own table, so the tests open screens by the app's
        // real URLs. Entries whose class was not registered above are skipped; a URL that fails to
        // open here may simply lack its registration call.
        for (const URLMapRegistration& r : ZendrelApplication::urlMapRegistrations()) {
            if (!ClassRegistry::shared().hasClass(r.className)) continue;
            // Shared entries are mapped without a transition; every other kind goes in with its
            // selector and transition, and with an empty parent.
            if (r.kind == Kind::Shared) map->from(r.pattern, {}, r.className, r.selector);
            else map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
        }
    }

    // Hands over the driver and the addresses of the navigator and folder members, not copies, so
    // the shared ending can work on the fixture's own before the members are destroyed.
    void TearDown() override { endScreenTest(driver, {.navigator = &navigator, .folder = &testFolder}); }

    DataManager& data() { return *DataManager::sharedDataManager(); }

    // The data of every reply while served is unset; read on the site's
    // thread.
    virtual std::string standingData() const { return "{}"; }

    // Opens without animation. The result is null if the URL leads to no screen or to one that is
    // not a table screen. An empty query is left off the action.
    Ref<LTTableViewController> open(const std::string& URL, const Dictionary& query = {}) {
        auto action = LTURLAction::actionWithURLPath(URL)->applyAnimated(false);
        if (!query.empty()) action->applyQuery(query);
        auto screen = std::dynamic_pointer_cast<LTTableViewController>(navigator->openURLAction(action));
        // Asking for the view makes the screen build it now, without waiting to be shown.
        if (screen) screen->view();
        return screen;
    }

    // Builds the entries anew on each call. Their open functions capture this fixture, so they
    // must not outlive the test. A new list belongs here with its own loading check, and its class
    // must be registered in SetUp().
    std::vector<PagedScreen> screens() {
        // Returns a copy of the reference, so every strip function yields the same type whether
        // its getter returns by value or by reference; null passes through.
        auto stripOf = [](const Ref<PageTabStrip>& strip) { return strip; };
        return {
            {"thread", [this] { return open("zd://threadTableView/5"); },
             [](LTTableViewController& s) { return as<ThreadTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<ThreadTableViewController>(s).totalPosts()); },
             [=](LTTableViewController& s) { return stripOf(as<ThreadTableViewController>(s).headerBar()); }},
            {"messages", [this] { return open("zd://PMs"); },
             [](LTTableViewController& s) { return as<PMTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<PMTableViewController>(s).totalPMs()); },
             [=](LTTableViewController& s) { return stripOf(as<PMTableViewController>(s).pageTabStrip()); }},
            {"conversations", [this] { return open("zd://conversations"); },
             [](LTTableViewController& s) { return as<ConversationViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<ConversationViewController>(s).totalConvs()); },
             [=](LTTableViewController& s) { return stripOf(as<ConversationViewController>(s).pageTabStrip()); }},
            {"subscriptions", [this] { return open("zd://subscriptions"); },
             [](LTTableViewController& s) { return as<SubscriptionViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<SubscriptionViewController>(s).totalSubs()); },
             [=](LTTableViewController& s) { return stripOf(as<SubscriptionViewController>(s).pageTabStrip()); }},
            {"albums", [this] { return open("zd://albums"); },
             [](LTTableViewController& s) { return as<ProfilePhotosAlbumsViewController>(s).requests()->isLoading(); },
             [](LTTableViewController& s) {
                 // Naming the type converts the total to 64 bits, whatever integer the getter
                 // returns.
                 return std::optional<std::int64_t>(as<ProfilePhotosAlbumsViewController>(s).totalAlbums());
             },
             [=](LTTableViewController& s) { return stripOf(as<ProfilePhotosAlbumsViewController>(s).headerBar()); }},
            {"forum", [this] { return open("zd://forumTableView/3"); },
             [](LTTableViewController& s) { return as<ForumTableViewController>(s).isLoading(); },
             [](LTTableViewController&) { return std::optional<std::int64_t>(); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
            {"search results",
             [this] { return open("zd://forumTableView/searchresults", {{"cmd", "search"}, {"searchid", "7"}}); },
             [](LTTableViewController& s) { return as<ForumTableViewController>(s).isLoading(); },
             [](LTTableViewController&) { return std::optional<std::int64_t>(); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
            {"news", [this] { return open("zd://newsSection/1"); },
             [](LTTableViewController& s) { return as<NewsSectionTableViewController>(s).isLoading(); },
             [](LTTableViewController& s) { return std::optional(as<NewsSectionTableViewController>(s).totalArticles()); },
             [](LTTableViewController&) { return Ref<PageTabStrip>(); }},
        };
    }

    // Filled at the start of SetUp(), since the defaults are placed in it.
    std::optional<TestFolder> testFolder;
    Ref<UserDefaults> defaults;
    TestHTTPServer site;
    // The data served in place of standingData(), when set.
    std::optional<std::string> served;
    // Empty until SetUp() creates it, so a helper called earlier must not dereference it.
    std::optional<UITestDriver> driver;
    Ref<LTBaseNavigator> navigator;
};

} // namespace zd::test
