// The Profile segment: profile groups, the action rows and what each does.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/profile/tests/support/ProfileScreenFixture.h"

#include "core/codecs/JSONAdditions.h"
#include "lattice/compose/LTMessageController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "screens/profile/ProfileProfileViewController.h"
#include "screens/profile/ProfileViewController.h"

#include "core/state/KeychainCredentials.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/tests/support/LockedCollection.h"

#include <cstdlib>
#include <functional>

namespace zd {
namespace {

// The moderation screen as the ban action finds it by name.
class ModerationStandIn : public LTViewController {
public:
    // Registered by name in the ban test below; it only keeps the argument so that the test can
    // compare it.
    void setModerationMode(int mode) { this->mode = mode; }
    void setData(Value data) { this->data = std::move(data); }
    // Starts at a value other than the 3 the test expects, so a setter that was not called shows
    // up.
    int mode = -1;
    Value data;
};

// Helpers shared by the profile tests. The action helpers rely on the Actions section being the
// last one in the details segment, and a test that opens several profiles calls backToStart
// between them.
class ProfileDetailsTest : public test::ProfileScreenFixture {
protected:
    // Waits until the profile's own requests have ended, so the segment's sections can be read at
    // once. Returns null after a recorded failure when another kind of screen opens.
    Ref<ProfileViewController> openProfile(const std::string& path) {
        auto screen = std::dynamic_pointer_cast<ProfileViewController>(open(path));
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(settle([&] { return !screen->requests()->isLoading(); }));
        }
        return screen;
    }
    // Passes a null screen on as a null segment. The helpers below use the segment unchecked, so a
    // test asserts its screen first.
    Ref<ProfileProfileViewController> details(const Ref<ProfileViewController>& screen) {
        return screen ? screen->child<ProfileProfileViewController>() : nullptr;
    }
    // When the last section is not Actions, a marker row is returned in place of a failure, so the
    // caller's comparison prints what went wrong.
    std::vector<std::string> actions(const Ref<ProfileViewController>& screen) {
        auto sections = sectionsOf(details(screen)->dataSource());
        if (sections.empty() || sections.back().first != "Actions") return {"(no Actions section)"};
        return sections.back().second;
    }
    // Selects the row through the table's delegate, not by a touch, so the row need not be
    // scrolled into view. It takes the first row in the last section whose text equals the title,
    // and lets the driver go idle so that whatever the row opens is there on return.
    void tapAction(const Ref<ProfileViewController>& screen, const std::string& title) {
        Ref<ProfileProfileViewController> segment = details(screen);
        auto sections = std::dynamic_pointer_cast<LTSectionedDataSource>(segment->dataSource());
        ASSERT_TRUE(sections);
        const long section = static_cast<long>(sections->items().size()) - 1;
        const auto& rows = sections->items().back();
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::dynamic_pointer_cast<LTTableTextItem>(rows[i])->text() == title) {
                segment->tableDelegate()->tableViewDidSelectRowAtIndexPath(
                    *segment->tableView(), NSIndexPath::indexPathForRow(static_cast<long>(i), section));
                driver->runUntilIdle();
                return;
            }
        // Records the failure without stopping the calling test, which goes on to its own
        // assertions.
        ADD_FAILURE() << "no action " << title;
    }
    void backToStart() {
        navigator->removeAllViewControllers();
        open("zd://start");
    }
};

TEST_F(ProfileDetailsTest, TheActionRowsFollowEngineOwnerLoginAndBan) {
    struct Case {
        const char* engine;
        const char* path;
        const char* login; // nullptr: logged out
        std::vector<std::string> rows;
    };
    // The cases differ in one or more conditions. Under phpbb30 there is no row for threads.
    // Logged out, there is neither a message row nor a ban row. One's own profile ends in Logout,
    // and the wording of the message row follows the engine: a conversation on xen10, a private
    // message on ipb3. Only marlow is offered Ban User.
    const std::vector<Case> cases = {
        {"phpbb30", "zd://profile", "demo", {"Show All Your Posts", "Logout"}},
        {"xen10", "zd://profileNormal/3", "marlow",
         {"Show All Threads Started By This User", "Show All Posts By This User", "Start a Conversation", "Ban User"}},
        {"ipb3", "zd://profileNormal/3", "demo",
         {"Show All Threads Started By This User", "Show All Posts By This User", "Send a Private Message"}},
        {"vb41", "zd://profileNormal/3", nullptr, {"Show All Threads Started By This User", "Show All Posts By This User"}},
        {"phpbb30", "zd://profileNormal/3", nullptr, {"Show All Posts By This User"}},
        {"mybb16", "zd://profile", "demo", {"Show All Threads You Started", "Show All Your Posts", "Logout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.path + " " + (c.login ? c.login : "logged out"));
        // Cookies and the logged-in flag outlast a case, so both are cleared before the next
        // login; otherwise a case with a null login would still run as the member before it. The
        // engine is set before the profile opens because the rows depend on it.
        HTTPCookieStorage::shared().removeAllCookies();
        data().setLoggedIn(false);
        if (c.login) logIn(c.login);
        data().setForumPlatform(c.engine);
        Ref<ProfileViewController> screen = openProfile(c.path);
        ASSERT_TRUE(screen);
        EXPECT_EQ(actions(screen), c.rows);
        backToStart();
    }
}

// A join date is the forum's own text; a number in its place is no date a
// person reads, so the row is left out as a list leaves out such a date.
TEST_F(ProfileDetailsTest, AnOlderAddOnsProfileIsBuiltFromPostsAndJoinDate) {
    struct Case {
        const char* joinDate; // as the forum writes it
        std::vector<std::string> rows;
    };
    // These are raw JSON values, so the inner quotes count: the second case is a number, the third
    // a string of digits, and the fourth the same digits with spaces around them. All three lose
    // the Join Date row, and only the text with a month is shown.
    const Case cases[] = {
        {R"("March 2024")", {"Posts=1234", "Join Date=March 2024"}},
        {"1734400000", {"Posts=1234"}},
        {R"("1734400000")", {"Posts=1234"}},
        {R"(" 1734400000 ")", {"Posts=1234"}},
    };
    // With this version the screen builds its first section from single keys and titles it "about"
    // in lower case, where a newer add-on's groups keep the titles they were sent with.
    data().setForumVersion("1.6.0");
    setProfileKey(test::JuniperID, "posts", "1234");
    // A null score adds no row, which leaves posts and join date as the only rows to compare.
    setProfileKey(test::JuniperID, "itrader_score", "null");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joinDate);
        // Written before the profile is opened, since the screen reads the key from the forum's
        // reply.
        setProfileKey(test::JuniperID, "joindate", c.joinDate);
        Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
        ASSERT_TRUE(screen);
        auto sections = std::dynamic_pointer_cast<LTSectionedDataSource>(details(screen)->dataSource());
        ASSERT_TRUE(sections && sections->sections());
        // The section built from the keys, then Actions.
        ASSERT_EQ(sections->sections()->size(), 2u);
        EXPECT_EQ(sections->sections()->front(), "about");
        std::vector<std::string> rows;
        for (const Ref<Object>& row : sections->items().front()) {
            auto item = std::dynamic_pointer_cast<LTTableCaptionItem>(row);
            rows.push_back(item->caption() + "=" + item->text());
        }
        EXPECT_EQ(rows, c.rows);
        backToStart();
    }

    // With neither value there is nothing to list, so the section itself is left out and not shown
    // empty.
    setProfileKey(test::JuniperID, "posts", "null");
    setProfileKey(test::JuniperID, "joindate", "null");
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen);
    auto only = sectionsOf(details(screen)->dataSource());
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only.front().first, "Actions");
}

TEST_F(ProfileDetailsTest, ANewAddOnsGroupsAreShownAsSent) {
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen);
    auto sections = sectionsOf(details(screen)->dataSource());
    // The two groups checked below, followed by the Actions section.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].first, "About");
    EXPECT_EQ(sections[0].second.front(), "Senior Member");
    EXPECT_EQ(sections[1].first, "Signature");
    ASSERT_EQ(sections[1].second.size(), 1u);
    EXPECT_EQ(sections[1].second.front(), "Currently building: a cedar strip canoe, very slowly")
        << "a value row is plain text: no bracket code";
}

TEST_F(ProfileDetailsTest, TheThreadAndPostRowsOpenTheSearchResultsForTheEngine) {
    struct Case {
        const char* engine;
        const char* path;
        const char* row;
        Dictionary query;
    };
    // One's own profile sends no userid. A member's id goes as the text "3", while the flags are
    // numbers. The search_finduser engines also send starteronly, which is the opposite of
    // showposts: 1 and 0 for threads, 0 and 1 for posts. Plain search sends showposts alone.
    const std::vector<Case> cases = {
        {"phpbb30", "zd://profile", "Show All Your Posts", Dictionary{{"cmd", "search"}, {"showposts", 1}}},
        {"phpbb30", "zd://profileNormal/3", "Show All Posts By This User",
         Dictionary{{"cmd", "search"}, {"userid", "3"}, {"showposts", 1}}},
        {"vb41", "zd://profileNormal/3", "Show All Threads Started By This User",
         Dictionary{{"cmd", "search_finduser"}, {"starteronly", 1}, {"userid", "3"}, {"showposts", 0}}},
        {"xen10", "zd://profile", "Show All Your Posts",
         Dictionary{{"cmd", "search_finduser"}, {"starteronly", 0}, {"showposts", 1}}},
    };
    // One login serves all the cases, as the loop changes only the engine and the page.
    logIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.row);
        data().setForumPlatform(c.engine);
        Ref<ProfileViewController> screen = openProfile(c.path);
        ASSERT_TRUE(screen);
        tapAction(screen, c.row);
        // The test screen keeps the address argument and the query it was opened with, so the link
        // can be checked without running a search.
        auto results = top<test::OpenedScreen>();
        ASSERT_TRUE(results);
        EXPECT_EQ(results->argument, "searchresults");
        // The fields the forum list sends, as the query carries them (the
        // navigator adds objects of its own beside them).
        for (const char* key : {"cmd", "starteronly", "userid", "showposts"}) {
            SCOPED_TRACE(key);
            // A null result means that the case does not list the key, and then the query must not
            // carry it either. The first case, for example, fails if a userid is sent.
            const Value* want = c.query.find(key);
            EXPECT_EQ(results->query.contains(key), want != nullptr);
            if (want) {
                EXPECT_EQ(results->query[key].stringValue(), want->stringValue());
                // The text "3" and the number 3 have the same stringValue, so the type needs a
                // check of its own.
                EXPECT_EQ(results->query[key].isNumber(), want->isNumber());
            }
        }
        backToStart();
    }
}

// Sends both search commands that the rows use straight to the demo forum with no screen involved,
// and checks that user 3's posts, and no one else's, come back.
TEST_F(ProfileDetailsTest, TheForumFindsAMembersPostsByIdForEitherSearch) {
    for (const char* command : {"search", "search_finduser"}) {
        SCOPED_TRACE(command);
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue(command, "cmd");
        request->setPostValue("3", "userid");
        request->setPostValue("1", "showposts");
        // Blocks until the reply is in, so the error and the text can be read on the next lines
        // without settling.
        request->startSynchronous();
        ASSERT_FALSE(request->error().has_value());
        const std::string text = request->responseString().value_or("");
        std::optional<Value> reply = JSONValue(text);
        ASSERT_TRUE(reply && (*reply)["success"].boolValue()) << text;
        // The reply lists its matches under "threads" even though posts were asked for.
        const Array& found = (*reply)["data"]["threads"].array();
        // An empty list would let the loop below pass without checking a single post.
        ASSERT_FALSE(found.empty());
        for (const Value& post : found) EXPECT_EQ(post["post_username"].stringValue(), "juniper");
    }
}

TEST_F(ProfileDetailsTest, AMessageGoesToTheMemberAsAConversationOnIPBoard) {
    logIn();
    data().setForumPlatform("ipb3");
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen);
    tapAction(screen, "Send a Private Message");
    Ref<LTMessageController> composer = details(screen)->messageController();
    ASSERT_TRUE(composer);
    ASSERT_EQ(top<LTMessageController>(), composer);
    // Field 0 holds the recipients and already carries the member's name when the composer opens.
    auto to = std::dynamic_pointer_cast<UITextField>(composer->viewForFieldAtIndex(0));
    ASSERT_TRUE(to);
    EXPECT_EQ(to->text(), "juniper");
    EXPECT_EQ(to->placeholder(), "Separate recipients with ;");
    composer->setSubject("Canoe forms");
    composer->setBody("How did you fair the strips?");
    composer->send();
    // The message goes out through the details segment's requests, so the wait is on the segment
    // and not on the composer.
    ASSERT_TRUE(settle([&] { return !details(screen)->requests()->isLoading(); }));

    // On ipb3 the row speaks of a private message, but what is sent is start_conversation. Exactly
    // one such request may arrive, and no send_pm beside it.
    std::vector<Value> sent = requestsFor("start_conversation");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(field(sent[0], "recipients"), "juniper");
    EXPECT_EQ(field(sent[0], "title"), "Canoe forms");
    EXPECT_EQ(field(sent[0], "message"), "How did you fair the strips?");
    EXPECT_TRUE(requestsFor("send_pm").empty());
    // The conversation is started: the composer goes.
    EXPECT_EQ(alerts(), "");
    EXPECT_NE(top<LTMessageController>(), composer);
}

TEST_F(ProfileDetailsTest, ABanOpensTheModerationScreenWithTheMemberWhenItIsBuiltIn) {
    logIn(demo_seed::ModeratorName);
    Ref<ProfileViewController> screen = openProfile("zd://profileNormal/3");
    ASSERT_TRUE(screen && screen->canBan());
    // Not built in: nothing opens.
    tapAction(screen, "Ban User");
    EXPECT_EQ(top<ProfileViewController>(), screen);
    // Both the top screen and the end of the driver's stack must still be the profile.
    EXPECT_EQ(driver->viewControllerStack().back(), std::static_pointer_cast<UIViewController>(screen));

    // The registry is shared and nothing here takes the entries out again, so the check that
    // nothing opens has to come before the class is registered.
    ClassRegistry& registry = ClassRegistry::shared();
    // The action looks up the class and its methods by these strings, so they must match exactly,
    // including the colon that ends each setter's name.
    registry.registerInitializer("ModerationViewController", "init", [] { return make<ModerationStandIn>(); });
    registry.registerMethod("ModerationViewController", "setModerationMode:", &ModerationStandIn::setModerationMode);
    registry.registerMethod("ModerationViewController", "setData:", &ModerationStandIn::setData);
    tapAction(screen, "Ban User");
    auto moderation = top<ModerationStandIn>();
    ASSERT_TRUE(moderation);
    EXPECT_EQ(moderation->mode, 3);
    // The id is handed over as the text "3", not as a number.
    EXPECT_EQ(moderation->data, Value(Dictionary{{"userid", "3"}, {"username", "juniper"}}));
}

// The profile is put in the second tab of a tab bar of the test's own, so that the jump to the
// first tab can be seen.
TEST_F(ProfileDetailsTest, LogoutAsksFirstThenPostsTheRefreshesAndShowsTheFirstTab) {
    logIn();
    auto other = make<test::StartScreen>();
    auto profile = make<ProfileViewController>();
    auto tabs = make<UITabBarController>();
    tabs->setViewControllers({make<UINavigationController>(other), make<UINavigationController>(profile)});
    // Starting on tab 1 is what gives the later check for index 0 its meaning.
    tabs->setSelectedIndex(1);
    top<test::StartScreen>()->presentModalViewController(tabs, false);
    // Asks first whether the view is loaded: before that no request need have started, and "not
    // loading" alone could end the wait too early.
    ASSERT_TRUE(settle([&] { return profile->isViewLoaded() && !profile->requests()->isLoading(); }));
    // Recording starts after the first load, so only what the logout posts is compared.
    recordNotifications({"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs", "refreshProfile", "refreshSubs",
                         "refreshThread"});

    tapAction(profile, "Logout");
    // Declining must send nothing to the forum, which is checked before the second, accepted try.
    ASSERT_TRUE(press("No"));
    EXPECT_TRUE(requestsFor("logout").empty());

    tapAction(profile, "Logout");
    EXPECT_EQ(UIAlertView::visibleAlertViews().front()->message(), "Are you sure you wish to logout?");
    ASSERT_TRUE(press("Yes"));
    // Waits for the request and for a first notification, as the request alone does not show that
    // the screen has dealt with the reply.
    ASSERT_TRUE(settle([&] { return !requestsFor("logout").empty() && !posted.empty(); }));
    // Comparing whole vectors also fixes the order and fails on a notification posted twice.
    EXPECT_EQ(posted, (std::vector<std::string>{"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
                                                "refreshProfile", "refreshSubs", "refreshThread"}));
    EXPECT_FALSE(data().loggedIn());
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // The profile in the other tab is not removed; it shows this message in place of its rows.
    EXPECT_EQ(profile->error(), "You must be logged in to view your profile.");
}

// The forum's saved login, which the keyring keeps at logout: an older
// copy in the person's keyring "Vault", locked, or the login keyring
// locked, with nobody to unlock either (no prompt can show here). The
// logout stands, and the person hears that the login stays and which
// keyring to unlock. "Vault" first: a login keyring left locked stays so
// for the run.
TEST_F(ProfileDetailsTest, ALogoutWhoseSavedLoginTheKeyringKeepsSaysItStays) {
    struct Case {
        const char* keptIn;
        // Each case brings its own way of making the keyring hold on to the login, run once the
        // login has been stored.
        std::function<void(const std::string& forumID)> keep;
        const char* advice;
        const char* picture;
    };
    // Declared ahead of the cases because the first one's lambda holds it by reference.
    const std::string service = Bundle::main().identifier();
    const Case cases[] = {
        {"an older copy in Vault",
         [&](const std::string& forumID) {
             testing::makeLockedCollection("Vault", service,
                                           {{KeychainCredentials::forumPasswordAccount(forumID), "older"}});
         },
         "Unlock the keyring \"Vault\" and log out again.", "logout-not-cleared-vault.png"},
        {"the locked login keyring",
         [](const std::string&) {
             // Asks the session's secret service over D-Bus to lock the login collection. With
             // --print-reply the command waits for the answer, so an exit status of 0 means that
             // the service has handled the call before the test goes on.
             ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                                   "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                                   "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
                       0);
         },
         "Unlock the keyring and log out again.", "logout-not-cleared-login-keyring.png"},
    };
    const std::string forumID = data().getCurrentForumInfo()["forumID"].stringValue();
    ASSERT_FALSE(forumID.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptIn);
        logIn();
        // Stored before the keyring is locked: in the second case a later store would meet the
        // locked login keyring.
        data().credentials().storeForumCredentials(forumID, {demo_seed::MemberName, test::MemberPassword});
        // A fatal assertion inside the lambda only leaves the lambda. This wrapper carries it
        // over, so the test stops and does not log out with the keyring unlocked.
        ASSERT_NO_FATAL_FAILURE(c.keep(forumID));
        Ref<ProfileViewController> screen = openProfile("zd://profile");
        ASSERT_TRUE(screen);
        tapAction(screen, "Logout");
        ASSERT_TRUE(press("Yes"));
        // Waits for the alert itself, since that is the last step seen here and the forum's reply
        // alone would not show it.
        ASSERT_TRUE(settle([] { return !alerts().empty(); }));
        // The two cases differ only in the closing advice: the extra keyring is named in quotes,
        // the login keyring is not named.
        EXPECT_EQ(alerts(), std::string("Login Not Cleared: You are logged out, but the keyring did not delete your "
                                        "saved user name and password, so you may be logged in with them again next "
                                        "time. ") +
                                c.advice + "\n");
        EXPECT_FALSE(data().loggedIn()) << "the logout itself stands";
        EXPECT_TRUE(driver->savePNG(test::picturePath(c.picture)));
        ASSERT_TRUE(press("OK"));
        backToStart();
    }
}

// The profile as the forum's tab bar shows it, one's own and a member's:
// the segment bar sits on the tab bar, and the last row of every segment
// scrolls into view above the bar and takes a tap.
TEST_F(ProfileDetailsTest, EveryRowScrollsIntoViewAboveTheSegmentBarThatSitsOnTheTabBar) {
    logIn();
    struct Case {
        const char* userID;
        const char* lastAction;
    };
    // A null id means one's own profile. The second value is the text expected in the last action
    // row.
    for (const Case& c : {Case{nullptr, "Logout"}, Case{"3", "Send a Private Message"}}) {
        SCOPED_TRACE(c.lastAction);
        // One's own profile comes from the constructor without arguments, so the null pointer is
        // never passed on.
        auto profile = c.userID ? make<ProfileViewController>(c.userID) : make<ProfileViewController>();
        auto tabs = make<UITabBarController>();
        tabs->setViewControllers({make<UINavigationController>(make<test::StartScreen>()),
                                  make<UINavigationController>(profile)});
        tabs->setSelectedIndex(1);
        top<test::StartScreen>()->presentModalViewController(tabs, false);
        ASSERT_TRUE(settle([&] { return profile->isViewLoaded() && !profile->requests()->isLoading(); }));

        // Converting to a null view gives window coordinates, as in UIKit, so frames of views with
        // different parents can be compared.
        auto onScreen = [](const Ref<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); };
        Ref<UIView> bar = profile->view()->viewWithTag(ProfileViewController::ToolbarTag);
        ASSERT_TRUE(bar);
        // Equality rules out both a gap and an overlap between the two bars.
        EXPECT_EQ(CGRectGetMaxY(onScreen(bar)), CGRectGetMinY(onScreen(tabs->tabBar()))) << "the bar sits on the tab bar";
        driver->savePNG(test::picturePath(std::string("profile-bottom-") + (c.userID ? "member" : "own") + ".png"));

        for (long segment = 0; segment < profile->segmentedControl()->numberOfSegments(); ++segment) {
            SCOPED_TRACE(segment);
            profile->segmentedControl()->setSelectedSegmentIndex(segment);
            // Sends the event by hand so that the change handler runs as it would after a touch.
            profile->segmentedControl()->sendActionsForControlEvents(UIControlEventValueChanged);
            driver->runUntilIdle();
            // Indexed by segment number, so the order must follow the control's segments, and a
            // third segment would need a third name here.
            const char* names[] = {"ProfileProfileViewController", "ProfilePhotosAlbumsViewController"};
            auto list = std::dynamic_pointer_cast<LTTableViewController>(profile->getViewController(names[segment]));
            ASSERT_TRUE(list);
            // The wait is on this segment's own list, because the profile having loaded does not
            // show that the list has its data source.
            ASSERT_TRUE(settle([&] { return list->dataSource() != nullptr; }));
            const Ref<UITableView>& table = list->tableView();
            const long sections = table->numberOfSections();
            ASSERT_GT(sections, 0);
            // Rows and sections count from 0, so the last of each is its count less one: with 2
            // sections and 3 rows in the second, that is row 2 of section 1.
            const NSIndexPath last = NSIndexPath::indexPathForRow(table->numberOfRowsInSection(sections - 1) - 1, sections - 1);
            // Scrolls without animation and then lets the driver go idle, so the cell is measured
            // at its final place.
            table->scrollToRowAtIndexPath(last, UITableViewScrollPositionBottom, false);
            driver->runUntilIdle();
            // As in UIKit, a row that is off screen has no cell, so a null here already means that
            // the scroll did not bring it into view.
            Ref<UITableViewCell> cell = table->cellForRowAtIndexPath(last);
            ASSERT_TRUE(cell);
            EXPECT_LE(CGRectGetMaxY(onScreen(cell)), CGRectGetMinY(onScreen(bar))) << "the last row shows above the bar";
            // Only the first segment ends in an action row. What its tap opens stays up while the
            // next segment is measured, and is checked after the loop.
            if (segment == 0) {
                EXPECT_EQ(cell->textLabel()->text(), c.lastAction);
                // This is a touch through the driver, unlike tapAction, so it depends on where the
                // cell really lies on the screen.
                EXPECT_TRUE(driver->tap(Ref<UIView>(cell))) << "the last action takes a finger";
                driver->runUntilIdle();
            }
        }
        if (!c.userID) {
            // One alert, not two: the tap reached the row once. It is answered with No, so the
            // login lasts for the member's case that follows.
            ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << "the tap reached Logout";
            EXPECT_EQ(UIAlertView::visibleAlertViews().front()->message(), "Are you sure you wish to logout?");
            EXPECT_TRUE(press("No"));
        } else {
            // For a member the last action opens the composer, so its presence shows that the tap
            // arrived.
            EXPECT_TRUE(top<LTMessageController>()) << driver->viewControllerStackDescription();
        }
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
        open("zd://start");
    }
}

class MembersOnlyLogoutTest : public ProfileDetailsTest {
protected:
    // The flag is set before the base SetUp so that it already holds while the fixture is being
    // set up.
    void SetUp() override {
        membersOnly = true;
        ProfileDetailsTest::SetUp();
    }
};

TEST_F(MembersOnlyLogoutTest, AForumThatNeedsALoginIsLeftWithoutRefreshing) {
    logIn();
    auto home = std::dynamic_pointer_cast<test::HomeStandIn>(navigator->URLMap()->objectForURL("zd://home"));
    ASSERT_TRUE(home);
    Ref<ProfileViewController> screen = openProfile("zd://profile");
    ASSERT_TRUE(screen);
    // Only these two names are watched, so the check below that nothing was posted speaks for them
    // alone.
    recordNotifications({"refreshProfile", "refreshCurrentMenuTabs"});
    tapAction(screen, "Logout");
    ASSERT_TRUE(press("Yes"));
    // Waits for the first leave, after which the exact count of 1 shows that the forum was not
    // left twice.
    ASSERT_TRUE(settle([&] { return home->leaves > 0; }));
    EXPECT_EQ(home->leaves, 1);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(data().loggedIn());
}

} // namespace
} // namespace zd
