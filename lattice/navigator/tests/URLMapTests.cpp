/*
 * Drives an LTURLMap from registration to result: patterns go in through the from... calls, URLs
 * are opened with objectForURL or dispatchURL, and fixture screens tell which class, selector and
 * arguments were used. The tests make their own maps, so patterns and kept objects do not pass
 * from one to the next. Screen classes and LTURLExports::shared() lie outside the map, and the
 * tests fill them before the first URL that needs them. Where a URL runs an action instead of
 * making a screen, the result is null, and counters on the target object show what happened.
 */
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/tests/ScreenFixtures.h"
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

using namespace zd;
using zd::test::Screen;

namespace {

// The registrations the application makes at launch.
Ref<LTURLMap> startUpMap() {
    // An empty selector leaves the choice to the pattern, which takes it from its wildcard or
    // falls back to initWithNavigatorURL:query:. The transition reaches the map only for Create
    // and Modal rows, as the call used for Share has no parameter for it.
    struct Registration {
        const char* pattern;
        const char* className;
        LTNavigationMode mode;
        const char* selector;
        int transition;
    };
    using enum LTNavigationMode;
    // The order of the rows does not decide a match: "*" stands first and still gets just what the
    // other rows leave. The two profile rows with a user ID share class and selector and differ in
    // the transition, 1 against 0.
    const Registration registrations[] = {
        {"*", "LTWebController", Create, "", 0},
        {"zd://home", "HomeViewController", Share, "", 0},
        {"zd://categoryBrowser", "CategoryTabController", Share, "", 0},
        {"zd://categoryTableView/(initWithCategoryID:)", "CategoryTableViewController", Share, "", 0},
        {"zd://forumTabBar/(initWithForumID:)", "ForumTabBarController", Create, "", 0},
        {"zd://forumTableView/(initWithForumID:)", "ForumTableViewController", Create, "", 0},
        {"zd://forumTableViewJump/(initWithForumIDJump:)", "ForumTableViewController", Create, "", 0},
        {"zd://newsSection/(initWithSectionID:)", "NewsSectionTableViewController", Create, "", 0},
        {"zd://threadTableView/(initWithThreadID:)", "ThreadTableViewController", Create, "", 0},
        {"zd://postView/(initWithPostID:)", "PostViewController", Create, "", 0},
        {"zd://settings", "SettingsViewController", Create, "", 0},
        {"zd://loginView", "LoginViewController", Create, "", 0},
        {"zd://loginView/modal", "LoginViewController", Modal, "initModalLogin:", 0},
        {"zd://registerTableView", "RegisterTableViewController", Create, "", 0},
        {"zd://registerRulesView", "RegisterRulesViewController", Create, "", 0},
        {"zd://photoView", "PhotoViewController", Create, "initWithQuery:", 0},
        {"zd://online", "OnlineTableViewController", Create, "", 0},
        {"zd://PMs", "PMTableViewController", Create, "", 0},
        {"zd://PMs/(initWithPMID:)", "PMDetailTableViewController", Create, "", 0},
        {"zd://profile", "ProfileViewController", Create, "", 0},
        {"zd://profileNormal/(initWithUserID:)", "ProfileViewController", Create, "", 0},
        {"zd://profile/(initWithUserID:)", "ProfileViewController", Create, "", 1},
        {"zd://subscriptions", "SubscriptionViewController", Create, "", 0},
        {"zd://conversations", "ConversationViewController", Create, "", 0},
        {"zd://help", "HelpViewController", Create, "", 0},
        {"zd://search", "SearchViewController", Create, "", 0},
        {"zd://notificationSettings", "NotificationSettingsViewController", Share, "", 0},
    };
    auto map = make<LTURLMap>();
    for (const Registration& r : registrations) {
        // This copy only tells the fixture which initialiser to offer. The map is given r.selector
        // unchanged, so for a row with a wildcard it has to find the selector by itself.
        std::string selector = r.selector;
        std::string pattern = r.pattern;
        if (size_t open = pattern.find('('); open != std::string::npos)
            selector = pattern.substr(open + 1, pattern.size() - open - 2);
        // Comes before the pattern is added, so that the class can already answer the selector.
        // Some classes are registered several times, ProfileViewController once without a selector
        // and twice with initWithUserID:, and have to answer both ways afterwards.
        test::registerScreen(r.className, selector);
        // Every kind of registration the launch makes goes through the most
        // general form of its mode.
        if (r.mode == Share)
            map->from(r.pattern, {}, r.className, r.selector);
        else if (r.mode == Modal)
            map->fromParentToModalViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector,
                                                                   r.transition);
        else
            map->fromParentToViewControllerSelectorTransition(r.pattern, {}, r.className, r.selector, r.transition);
    }
    return map;
}

// The platform opens what its application hands out: here web and mail addresses.
class TestApplication {
public:
    // tel is not among these schemes, which is why tel:123 does not count as another application's
    // URL below while mailto does.
    TestApplication() { application_->setExternalURLSchemes({"http", "https", "mailto"}); }

private:
    // The map is not handed this object. A test that depends on the schemes keeps a
    // TestApplication in scope while it asks its questions.
    Ref<UIApplication> application_ = make<UIApplication>();
};

} // namespace

TEST(URLMap, OpensEveryStartUpPathWithItsScreenModeAndArgument) {
    Ref<LTURLMap> map = startUpMap();
    struct Case {
        const char* URL;
        const char* className;
        const char* selector;
        Value argument; // the first argument, null for none
        LTNavigationMode mode;
        int transition;
    };
    using enum LTNavigationMode;
    const Case cases[] = {
        {"zd://home", "HomeViewController", "initWithNavigatorURL:query:", Value(), Share, 0},
        {"zd://categoryTableView/4", "CategoryTableViewController", "initWithCategoryID:", Value("4"), Share, 0},
        {"zd://forumTabBar/7--1", "ForumTabBarController", "initWithForumID:", Value("7--1"), Create, 0},
        {"zd://forumTableView/12", "ForumTableViewController", "initWithForumID:", Value("12"), Create, 0},
        {"zd://forumTableViewJump/12", "ForumTableViewController", "initWithForumIDJump:", Value("12"), Create, 0},
        {"zd://threadTableView/123?title=T", "ThreadTableViewController", "initWithThreadID:", Value("123"), Create, 0},
        {"zd://loginView", "LoginViewController", "initWithNavigatorURL:query:", Value(), Create, 0},
        {"zd://loginView/modal", "LoginViewController", "initModalLogin:", Value(), Modal, 0},
        {"zd://PMs", "PMTableViewController", "initWithNavigatorURL:query:", Value(), Create, 0},
        {"zd://PMs/3", "PMDetailTableViewController", "initWithPMID:", Value("3"), Create, 0},
        {"zd://profile", "ProfileViewController", "initWithNavigatorURL:query:", Value(), Create, 0},
        {"zd://profile/9", "ProfileViewController", "initWithUserID:", Value("9"), Create, 1},
        {"zd://profileNormal/9", "ProfileViewController", "initWithUserID:", Value("9"), Create, 0},
        {"zd://photoView?index=2", "PhotoViewController", "initWithQuery:", Value(Dictionary{{"index", "2"}}), Create,
         0},
        {"zd://notificationSettings", "NotificationSettingsViewController", "initWithNavigatorURL:query:", Value(),
         Share, 0},
        // What nothing else matches opens in the web screen, with its URL.
        {"http://example.com/a?b=1", "LTWebController", "initWithNavigatorURL:query:",
         Value("http://example.com/a?b=1"), Create, 0},
        {"zd://nowhere", "LTWebController", "initWithNavigatorURL:query:", Value("zd://nowhere"), Create, 0},
        {"zd://threadTableView/1/2", "LTWebController", "initWithNavigatorURL:query:",
         Value("zd://threadTableView/1/2"), Create, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        Ref<LTURLNavigatorPattern> pattern;
        // The third argument receives the pattern that matched, next to the object made from it.
        auto screen = cast<Screen>(map->objectForURL(c.URL, nullptr, &pattern));
        // A failed assertion ends the whole test, not just this case, because the lines below
        // dereference screen.
        ASSERT_TRUE(screen);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(screen->className, c.className);
        EXPECT_EQ(screen->selector, c.selector);
        // front() must not be called on an empty vector, so a screen made without arguments is
        // compared as null.
        EXPECT_EQ(screen->arguments.empty() ? Value() : screen->arguments.front(), c.argument);
        EXPECT_EQ(map->navigationModeForURL(c.URL), c.mode);
        EXPECT_EQ(map->transitionForURL(c.URL), c.transition);
    }
    EXPECT_EQ(map->objectForURL("not a URL"), nullptr);
    EXPECT_EQ(map->navigationModeForURL("not a URL"), LTNavigationMode::External);
    EXPECT_TRUE(map->isSchemeSupported("zd"));
}

TEST(URLMap, TriesTheMostSpecificPatternFirstWhateverTheOrderOfRegistration) {
    test::registerScreen("WildScreen", "x:");
    test::registerScreen("LiteralScreen");
    auto map = make<LTURLMap>();
    map->fromToViewControllerSelector("zd://a/(x)", "WildScreen", "x:");
    map->fromToViewController("zd://a/b", "LiteralScreen");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/b"))->className, "LiteralScreen");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/c"))->className, "WildScreen");
    // Without "*" what nothing matches gives nothing, and the mode of another application.
    EXPECT_EQ(map->objectForURL("zd://b"), nullptr);
    EXPECT_EQ(map->navigationModeForURL("zd://b"), LTNavigationMode::External);

    // A later pattern of equal specificity never displaces an earlier one.
    test::registerScreen("LaterScreen", "y:");
    map->fromToViewControllerSelector("zd://a/(y)", "LaterScreen", "y:");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/c"))->className, "WildScreen");

    // removeURL forgets the first pattern of the text in the current order; a
    // second registration of the same text stays.
    map->fromToViewController("zd://a/b", "WildScreen");
    map->removeURL("zd://a/b");
    // The class is WildScreen from here on whichever pattern answers, so the selector tells them
    // apart: the literal registration uses the default initialiser, the wildcard uses x:.
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/b"))->selector, "initWithNavigatorURL:query:");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/b"))->className, "WildScreen");
    map->removeURL("zd://a/b");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/b"))->className, "WildScreen");
    EXPECT_EQ(cast<Screen>(map->objectForURL("zd://a/b"))->selector, "x:");
}

TEST(URLMap, KeepsSharedScreensByExactTextWithoutOwningThem) {
    Ref<LTURLMap> map = startUpMap();
    Ref<Object> home = map->objectForURL("zd://home");
    ASSERT_TRUE(home);
    EXPECT_EQ(map->objectForURL("zd://home"), home);
    // The trailing slash makes no difference to matching, so the same pattern answers, but the
    // lookup of kept objects compares the text as given and finds nothing. The result is a second
    // screen.
    Ref<Object> slash = map->objectForURL("zd://home/");
    EXPECT_NE(slash, home) << "the key is the exact text";

    // Asking for the pattern still answers the kept object, with the pattern.
    Ref<LTURLNavigatorPattern> pattern;
    EXPECT_EQ(map->objectForURL("zd://home", nullptr, &pattern), home);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->URL(), "zd://home");

    // A new view controller every time for the other modes.
    EXPECT_NE(map->objectForURL("zd://settings"), map->objectForURL("zd://settings"));

    // Once nobody holds the shared screen, the next open makes a new one.
    Weak<Object> gone = home;
    // This is the last strong reference to the first screen, so a map that owned its shared
    // screens would keep gone from expiring. slash refers to the other screen and does not matter
    // here.
    home.reset();
    pattern.reset();
    EXPECT_TRUE(gone.expired());
    Ref<Object> again = map->objectForURL("zd://home");
    ASSERT_TRUE(again);
    // Checks the type and not the address, since a new object may be given the memory of the one
    // just freed.
    EXPECT_NE(cast<Screen>(again), nullptr);

    // Objects set by hand answer their text, until removed.
    auto marker = make<Object>();
    // No pattern has to exist for the text; the kept object is found before "*" gets its turn.
    map->setObjectForURL(marker, "zd://anything/at/all");
    EXPECT_EQ(map->objectForURL("zd://anything/at/all"), marker);
    map->removeObjectForURL("zd://anything/at/all");
    // The URL still opens after the removal, in a web screen made through "*", so the check is for
    // another object and not for null.
    EXPECT_NE(map->objectForURL("zd://anything/at/all"), marker);
    // Set once more because the line above has already forgotten it, and removeAllObjects would
    // otherwise have no marker to drop.
    map->setObjectForURL(marker, "zd://anything/at/all");
    map->removeAllObjects();
    EXPECT_NE(map->objectForURL("zd://anything/at/all"), marker);
}

namespace {

// Records the calls that arrive. dispatchURL returns null whether an action ran or was ignored, so
// these members are the evidence.
class ThreadScreen : public Object {
public:
    void refresh() { ++refreshes; }
    void reloadEverything() { ++reloads; }
    // The int parameter decides which texts get through: 42 is converted and stored, while "many"
    // and 99999999999 do not fit and lead to no call.
    void otherLikesClicked(int postID) { likedPosts.push_back(postID); }
    int refreshes = 0;
    int reloads = 0;
    std::vector<int> likedPosts;
};

// Not exported itself, so an action on it can only be found through ThreadScreen.
class PollThreadScreen : public ThreadScreen {};

// Both tests that use ThreadScreen call this, so either can run alone; in a common run the class
// is exported twice under one name.
void exportThreadScreen() {
    LTURLExports::shared()
        .exportClass<ThreadScreen>("DispatchThreadScreen")
        .action("refresh", &ThreadScreen::refresh)
        .action("otherLikesClicked:", &ThreadScreen::otherLikesClicked);
    // reloadEverything is a method, but no URL action.
}

} // namespace

TEST(URLMap, FragmentsCallOnlyTheURLActionsAScreenExported) {
    exportThreadScreen();
    auto map = make<LTURLMap>();
    auto screen = make<ThreadScreen>();

    // No pattern is registered yet, so the fragment itself is read as the name of the action to
    // call on screen.
    EXPECT_EQ(map->dispatchURL("zd://threadTableView/5#refresh", screen), nullptr);
    EXPECT_EQ(screen->refreshes, 1);

    // Unexported methods, actions that need an argument, names that are no
    // method at all: ignored.
    for (const char* URL : {"zd://threadTableView/5#reloadEverything", "zd://threadTableView/5#otherLikesClicked:",
                            "zd://threadTableView/5#dealloc", "zd://threadTableView/5#", "zd://threadTableView/5"}) {
        SCOPED_TRACE(URL);
        EXPECT_EQ(map->dispatchURL(URL, screen), nullptr);
    }
    // Still the 1 from the first dispatch: none of the five URLs added a call.
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(screen->reloads, 0);
    EXPECT_TRUE(screen->likedPosts.empty());

    // An unexported subclass answers its exported parent's actions.
    auto poll = make<PollThreadScreen>();
    map->dispatchURL("zd://poll-1/5#refresh", poll);
    EXPECT_EQ(poll->refreshes, 1);
    // An object of no exported class answers nothing.
    map->dispatchURL("zd://x#refresh", make<Object>());

    // A fragment pattern passes the fragment's value to its action.
    map->fromToObjectSelector("zd://thread/(x)#(otherLikesClicked:)", screen, "otherLikesClicked:");
    // With the pattern in place the fragment is a value and no longer an action name: 42 becomes
    // postID. The 5 is matched by (x), which names no parameter of the action. "many" is no int,
    // so the second dispatch adds nothing.
    map->dispatchURL("zd://thread/5#42", screen);
    map->dispatchURL("zd://thread/5#many", screen);
    EXPECT_EQ(screen->likedPosts, std::vector<int>{42});
}

// The targets here are an object and not a class name, so opening a URL acts on that object or
// returns it instead of making a new one.
TEST(URLMap, PathsMappedToALiveScreenCallItsActionWhileItLives) {
    exportThreadScreen();
    auto map = make<LTURLMap>();
    auto screen = make<ThreadScreen>();
    map->fromToViewControllerSelector("zd://likes/(otherLikesClicked:)", screen, "otherLikesClicked:");
    // The registration is accepted although the method is not exported; the refusal comes when the
    // URL is opened.
    map->fromToObjectSelector("zd://reload", screen, "reloadEverything");
    map->fromToObject("zd://screen", screen);

    EXPECT_EQ(map->objectForURL("zd://likes/42"), nullptr) << "the action gives no object to present";
    // 99999999999 is above 2147483647, the largest 32-bit int, so the action is not called and
    // likedPosts keeps its single entry.
    EXPECT_EQ(map->objectForURL("zd://likes/99999999999"), nullptr);
    EXPECT_EQ(screen->likedPosts, std::vector<int>{42});
    EXPECT_EQ(map->objectForURL("zd://reload"), nullptr);
    EXPECT_EQ(screen->reloads, 0) << "not a URL action";
    EXPECT_EQ(map->objectForURL("zd://screen"), screen);

    // The map does not keep the screen alive, and never reaches it once gone.
    Weak<ThreadScreen> gone = screen;
    // Three patterns name the object as their target, yet this is its only strong reference.
    screen.reset();
    EXPECT_TRUE(gone.expired());
    // The patterns are still registered, but their target has gone, so the URLs give null and
    // likedPosts is not touched through a stale pointer.
    EXPECT_EQ(map->objectForURL("zd://likes/43"), nullptr);
    EXPECT_EQ(map->objectForURL("zd://screen"), nullptr);
}

TEST(URLMap, TellsWebExternalAndOtherApplicationURLsApart) {
    // Declared before the map, so the schemes are set before the first question and the
    // application is destroyed after the map.
    TestApplication application;
    Ref<LTURLMap> map = startUpMap();
    struct Case {
        const char* URL;
        bool web;
        bool external;
        bool app;
    };
    const Case cases[] = {
        {"http://example.com/", true, false, false},
        {"HTTPS://example.com/", true, false, false},
        {"ftp://example.com/f", true, false, false},
        {"data:text/plain,hi", true, false, false},
        {"zd://home", false, false, false},
        {"mailto:someone@example.com", false, false, true},
        {"tel:123", false, false, false},
        {"http://maps.platform.invalid/?q=x", true, true, true},
        {"https://apps.platform.invalid/app/1", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        std::optional<LTParsedURL> URL = LTParsedURL::parse(c.URL);
        ASSERT_TRUE(URL);
        EXPECT_EQ(map->isWebURL(*URL), c.web);
        EXPECT_EQ(map->isExternalURL(*URL), c.external);
        EXPECT_EQ(map->isOtherApplicationURL(*URL), c.app);
    }
    // The launch patterns include "*", but it does not claim a URL that belongs to another
    // application.
    EXPECT_EQ(map->navigationModeForURL("mailto:someone@example.com"), LTNavigationMode::External);

    // A scheme the application can hand out but no pattern uses belongs to
    // another application until a pattern (or registerScheme) claims it.
    auto bare = make<LTURLMap>();
    std::optional<LTParsedURL> mail = LTParsedURL::parse("mailto:a@b.c");
    EXPECT_TRUE(bare->isOtherApplicationURL(*mail));
    // Claims the scheme without any pattern. The answer for the same parsed URL turns from true to
    // false although the application can still hand mailto out.
    bare->registerScheme("mailto");
    EXPECT_FALSE(bare->isOtherApplicationURL(*mail));
}

namespace {

class Member : public Object {
public:
    int userID() const { return 7; }
};
// Adds nothing of its own, so both its userID and its URL have to come from Member.
class Moderator : public Member {};

} // namespace

TEST(URLMap, BuildsURLsForObjectsFromTheNearestClassWithAGenerator) {
    // The export name ties things together: the generators below use "GeneratorMember", and
    // (userID) is looked up among the properties exported here.
    LTURLExports::shared().exportClass<Member>("GeneratorMember").property("userID", &Member::userID);
    // The second template argument names the parent class, the link by which a Moderator reaches
    // Member's generator and property.
    LTURLExports::shared().exportClass<Moderator, Member>("GeneratorModerator");
    auto map = make<LTURLMap>();
    map->fromToURL("GeneratorMember", "zd://profile/(userID)");
    map->fromNameToURL("GeneratorMember", "LTPhotoViewController", "zd://photos/(userID)");

    EXPECT_EQ(map->URLForObject(make<Moderator>()), "zd://profile/7");
    EXPECT_EQ(map->URLForObject(make<Member>(), "LTPhotoViewController"), "zd://photos/7");
    // A name without a generator gives an empty string; it does not fall back to the generator
    // registered without a name.
    EXPECT_EQ(map->URLForObject(make<Member>(), "Other"), "");
    EXPECT_EQ(map->URLForObject(make<Object>()), "");
    // The key is class, underscore and name, so an empty name leaves the underscore at the end.
    EXPECT_EQ(LTURLMap::keyForClass("Foo", ""), "Foo_");

    // A later generator for the same class and name replaces the earlier.
    map->fromToURL("GeneratorMember", "zd://member/(userID)");
    EXPECT_EQ(map->URLForObject(make<Member>()), "zd://member/7");
}
