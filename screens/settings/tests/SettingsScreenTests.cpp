// The settings screen against the demo forum: the social-network switch
// with and without an application, the current-topics days, leaving the
// settings, the push-account button and clearing saved logins.
#include "lattice/settings/SKSettingsCells.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSpecifierValuesViewController.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/HTTPCookie.h"
#include "screens/account/NotificationSettingsViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"
#include "screens/settings/SettingsScreens.h"
#include "screens/settings/SettingsViewController.h"

#include "core/state/ForumStore.h"
#include "core/state/KeychainUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"

#include <cstdlib>
#include <functional>
#include <ostream>
#include <tuple>

namespace zd::test {
namespace {

// What the sharing session would be told; it signs nobody in.
class RecordingSession : public SocialNetSession {
public:
    void dialog(const std::string& action, const Value& params, Weak<SocialNetSessionDelegate> delegate) override {
        // Action and parameters become one string, so a test can compare a whole call at once.
        calls.push_back(action + " " + params.description());
        // The delegate is kept so that a test can play the network's answer later. The parameter
        // hides the member of the same name, hence this->.
        this->delegate = delegate;
    }
    void logout(Weak<SocialNetSessionDelegate> delegate) override {
        calls.push_back("logout");
        this->delegate = delegate;
    }
    std::vector<std::string> calls;
    Weak<SocialNetSessionDelegate> delegate;
};

class SessionServices : public DataManagerServices {
public:
    // Hands out the session the test itself holds, whatever the application id, so the test sees
    // the calls the data manager's session receives.
    Ref<SocialNetSession> makeSocialNetSession(const std::string&) override { return session; }
    Ref<RecordingSession> session = make<RecordingSession>();
};

class SettingsTest : public AccountScreenFixture {
protected:
    void SetUp() override {
        // The settings addresses are mapped at start-up, so they have to be registered before the
        // fixture brings the application up.
        registerSettingsScreens();
        AccountScreenFixture::SetUp();
    }

    Ref<SettingsViewController> openSettings() {
        // Null when the address led to a screen of another class; callers that go on to use the
        // result check it first.
        auto screen = std::dynamic_pointer_cast<SettingsViewController>(open("zd://settings"));
        driver.runUntilIdle();
        return screen;
    }

    // The row with the title on the screen on top, scrolled into view and tapped.
    bool tapRow(const std::string& title) {
        // A table has cells only for rows near the visible part, so the row is looked up in the
        // settings list and scrolled into view before the tap. On a screen that is not the kit's
        // table the tap is tried directly.
        if (auto settings = top<SKAppSettingsViewController>()) {
            SKSettingsReader& reader = *settings->settingsReader();
            for (long s = 0; s < reader.numberOfSections(); ++s)
                for (long r = 0; r < reader.numberOfRowsForSection(s); ++r)
                    if (reader.specifierForIndexPath(NSIndexPath::indexPathForRow(r, s))->title() == title)
                        settings->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(r, s),
                                                                      UITableViewScrollPositionMiddle, false);
            driver.runUntilIdle();
        }
        // The tap goes by the text on screen, so a title the list does not hold can still be hit
        // if it is visible.
        bool tapped = driver.tap(title);
        driver.runUntilIdle();
        return tapped;
    }

    // Reaches the switch the way turnSocialNetOff does, from the root through its child pane to
    // the first row. Null when no pane was opened or the row holds no switch.
    Ref<SKPSToggleSwitchSpecifierViewCell> socialSwitchCell(SettingsViewController& root) {
        const Ref<SKAppSettingsViewController>& pane = root.childPane();
        if (!pane) return nullptr;
        return std::dynamic_pointer_cast<SKPSToggleSwitchSpecifierViewCell>(
            pane->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    }

    // Reads the stored default, not the data manager's copy, because the two may differ while the
    // settings are open.
    bool storedSocialNet() { return DataManager::userDefaults().boolForKey(preference_keys::EnableSocialNet); }

};

TEST_F(SettingsTest, TheRootListShowsThePreferencesWithoutCredits) {
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    EXPECT_EQ(top<SettingsViewController>(), screen);
    EXPECT_EQ(screen->title(), "Settings");
    EXPECT_TRUE(screen->tabBarItem()->image()) << "tabSettings.png";
    EXPECT_TRUE(driver.findView("Posts per page"));
    EXPECT_TRUE(driver.findView("15")) << "the stored default's title";
    // makeRoot turns the Done button off; the screen is left through the navigation bar.
    EXPECT_FALSE(driver.findView("Done"));
    UITableView& table = *screen->tableView();
    // The credits, if shown, would be part of the last section's footer, so that is the one
    // searched.
    std::string lastFooter = screen->tableViewTitleForFooterInSection(table, screen->numberOfSectionsInTableView(table) - 1);
    EXPECT_EQ(lastFooter.find(SKAppSettingsViewController::CreditsFooter), std::string::npos);
    EXPECT_EQ(screen->tableViewTitleForFooterInSection(table, 1),
              "How far back the Current tab of a forum looks for active topics.")
        << "footers translate through the string table";
    EXPECT_TRUE(driver.savePNG(test::picturePath("settings-root.png")));
}

// Long titles ("Count private messages" beside its switch) are shown whole
// on a phone, in a smaller type where the row is too narrow for the usual.
TEST_F(SettingsTest, EveryRowShowsItsWholeTitle) {
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    SKSettingsReader& reader = *screen->settingsReader();
    UITableView& table = *screen->tableView();
    // A lambda cannot call itself by name, so the recursion goes through a std::function captured
    // by reference. It collects the labels with text at any depth of the cell.
    std::function<void(const UIView&, std::vector<Ref<UILabel>>&)> labelsIn = [&](const UIView& view,
                                                                                   std::vector<Ref<UILabel>>& out) {
        for (const Ref<UIView>& child : view.subviews()) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(child); label && !label->text().empty())
                out.push_back(label);
            labelsIn(*child, out);
        }
    };
    int checked = 0;
    // The row whose title comes nearest its edge, for the picture.
    NSIndexPath tightest = NSIndexPath::indexPathForRow(0, 0);
    // Larger than any real room, so the first label measured replaces it.
    CGFloat tightestRoom = 1e9;
    for (long s = 0; s < reader.numberOfSections(); ++s)
        for (long r = 0; r < reader.numberOfRowsForSection(s); ++r) {
            auto path = NSIndexPath::indexPathForRow(r, s);
            // The cell exists only while its row is near the visible part, so each row is brought
            // there before its labels are measured.
            table.scrollToRowAtIndexPath(path, UITableViewScrollPositionMiddle, false);
            driver.runUntilIdle();
            Ref<UITableViewCell> cell = table.cellForRowAtIndexPath(path);
            ASSERT_TRUE(cell) << s << "/" << r;
            std::vector<Ref<UILabel>> labels;
            labelsIn(*cell, labels);
            for (const Ref<UILabel>& label : labels) {
                // Measured in the font the label really draws with, which may already be smaller
                // than its usual one. The half point allows for rounding.
                CGFloat needed = sizeWithFont(label->text(), label->fontForDrawing()).width;
                EXPECT_LE(needed, label->bounds().size.width + 0.5)
                    << "\"" << label->text() << "\" is cut off at " << label->fontForDrawing()->pointSize() << " pt";
                ++checked;
                // Measured in the usual font instead, so a shrunken title comes out negative: a
                // text 180 wide in a label of 150 gives -30. The lowest value marks the tightest
                // row.
                CGFloat room = label->bounds().size.width - sizeWithFont(label->text(), label->font()).width;
                if (room < tightestRoom) {
                    tightestRoom = room;
                    tightest = path;
                }
            }
        }
    // Without a single label the loop would have checked nothing and still passed.
    ASSERT_GT(checked, 0);
    table.scrollToRowAtIndexPath(tightest, UITableViewScrollPositionMiddle, false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.savePNG(test::picturePath("settings-root-titles.png")));
}

TEST_F(SettingsTest, TheSocialSwitchWithoutAnApplicationStaysOffWithAnAlert) {
    auto root = openSettings();
    // The row opens a child pane, which is a second object of the same class; the root below it
    // remains the one that answers changes.
    ASSERT_TRUE(tapRow("Sharing and signature"));
    auto pane = top<SettingsViewController>();
    ASSERT_TRUE(pane);
    ASSERT_NE(pane, root);
    EXPECT_EQ(pane->title(), "Sharing and signature");
    EXPECT_TRUE(driver.savePNG(test::picturePath("settings-child-pane.png")));
    // The cell is fetched from the root, which also proves that the root knows the pane it has to
    // correct.
    auto cell = socialSwitchCell(*root);
    ASSERT_TRUE(cell);
    // The tap stores the switch as on first. The root then hears of the change, finds no
    // application and takes it back.
    ASSERT_TRUE(driver.tap(cell->toggle()));
    driver.runUntilIdle();
    // All three places must agree on off: the stored default, the switch on screen and the data
    // manager's copy.
    EXPECT_FALSE(storedSocialNet());
    EXPECT_FALSE(cell->toggle()->isOn());
    EXPECT_FALSE(data().pSocialNet());
    EXPECT_EQ(alerts(), "Error: The forum owner has disabled SocialNet integration.\n");
}

TEST_F(SettingsTest, TheSocialSwitchAsksTheSessionAndADeniedLoginTurnsItOff) {
    auto services = std::make_shared<SessionServices>();
    // The services have to be in place before initSocialNet, so that the session it sets up is the
    // recording one.
    DataManager::setServices(services);
    data().initSocialNet("4242");
    auto root = openSettings();
    ASSERT_TRUE(tapRow("Sharing and signature"));
    auto cell = socialSwitchCell(*root);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.tap(cell->toggle()));
    driver.runUntilIdle();
    EXPECT_EQ(services->session->calls,
              (std::vector<std::string>{"oauth {\"client_id\": \"4242\", \"scope\": \"publish_stream,offline_access\"}"}));
    // While the sign-in is under way the switch counts as on.
    EXPECT_TRUE(storedSocialNet());
    EXPECT_EQ(alerts(), "");

    // The person denies the login: off again, silently.
    Ref<SocialNetSessionDelegate> listener = services->session->delegate.lock();
    ASSERT_TRUE(listener);
    listener->snDidNotLogin(/*cancelled=*/true);
    driver.runUntilIdle();
    EXPECT_FALSE(storedSocialNet());
    // The answer reaches the root, yet the switch is in the child pane; this checks that the
    // correction gets across.
    EXPECT_FALSE(cell->toggle()->isOn());
    EXPECT_EQ(alerts(), "");

    // On, then off: the session signs out.
    ASSERT_TRUE(driver.tap(cell->toggle()));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(cell->toggle()));
    driver.runUntilIdle();
    // Two sign-ins and one sign-out. The denied login is not among them as a sign-out: turning the
    // switch off from code must not call the session.
    ASSERT_EQ(services->session->calls.size(), 3u);
    EXPECT_EQ(services->session->calls.back(), "logout");
}

TEST_F(SettingsTest, OtherKeysWaitForLeavingAndDaysBackRebuildsTheCurrentTabs) {
    recordNotifications({"refreshCurrentMenuTabs"});
    auto root = openSettings();
    // The avatars switch: stored at once, read by the data manager only on leaving.
    auto avatars = std::dynamic_pointer_cast<SKPSToggleSwitchSpecifierViewCell>(
        root->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(avatars);
    ASSERT_EQ(avatars->label()->text(), "Show avatars");
    ASSERT_TRUE(driver.tap(avatars->toggle()));
    driver.runUntilIdle();
    // The two values differ on purpose here: the stored one is already off, while the data manager
    // keeps the old one until the settings are left.
    EXPECT_FALSE(DataManager::userDefaults().boolForKey(preference_keys::ShowAvatars));
    EXPECT_TRUE(data().pShowAvatars());
    ASSERT_TRUE(tapRow("Text size"));
    // Popping the value picker makes the root appear again, which must not be taken for leaving
    // the settings.
    navigator->topViewController()->navigationController()->popViewControllerAnimated(false);
    driver.runUntilIdle();
    EXPECT_TRUE(data().pShowAvatars()) << "back from the picker is still within the settings";
    // Popping the root itself is what ends the settings and brings on
    // settingsViewControllerDidEnd.
    root->navigationController()->popViewControllerAnimated(false);
    driver.runUntilIdle();
    EXPECT_FALSE(data().pShowAvatars()) << "leaving re-reads the preferences";
    // Neither the avatars switch nor leaving concerns the current tabs, so no rebuild may have
    // been posted.
    EXPECT_TRUE(posted.empty());

    // The variable root keeps the first screen alive, and with it its observation. The single
    // posting expected below shows that a screen without a navigation controller no longer
    // answers.
    openSettings();
    ASSERT_TRUE(tapRow("Topics from"));
    auto picker = top<SKSpecifierValuesViewController>();
    ASSERT_TRUE(picker);
    // Rows count from 0, so row 2 is the third choice.
    EXPECT_EQ(picker->checkedItem()->row, 2) << "3 days by default";
    EXPECT_TRUE(driver.savePNG(test::picturePath("settings-value-picker.png")));
    ASSERT_TRUE(tapRow("The last week"));
    // This key does not wait for leaving: the data manager has the new value while the settings
    // are still open.
    EXPECT_EQ(data().pCurrentDaysBack(), 7);
    EXPECT_EQ(posted, (std::vector<std::string>{"refreshCurrentMenuTabs"}));
}

TEST_F(SettingsTest, ThePushButtonOpensThePushAccount) {
    openSettings();
    // The tap runs the button action the settings list names, which opens the account screen by
    // its address.
    ASSERT_TRUE(tapRow("Push notifications"));
    settle();
    EXPECT_TRUE(top<NotificationSettingsViewController>()) << stack();
}

TEST_F(SettingsTest, ClearingLoginsAsksFirstAndForgetsEveryForumsLoginButThePushAccount) {
    KeychainCredentials keychain = data().credentials();
    const std::int64_t otherForum = 77, favouriteOnly = 9;
    // One forum is known to the store alone and, just below, one to the favourites alone, so each
    // source of ids has to do its part.
    data().forumStore().cacheForumInfo(otherForum, "Other", "http://other.example", "", Value());
    // The entries 0 and -1 are the two icons that are no forums; they must not disturb the
    // clearing.
    DataManager::userDefaults().setObject(
        Array{Dictionary{{"forumID", favouriteOnly}}, Dictionary{{"forumID", 0}}, Dictionary{{"forumID", -1}}},
        "ZD_FAVORITES");
    for (std::int64_t id : {DemoForumID, otherForum, favouriteOnly})
        keychain.storeForumCredentials(std::to_string(id), {"member", "secret"});
    keychain.storePushAccount({"pusher", "push-secret"});
    // A cookie from a site that is none of the stored forums shows that every cookie goes, not
    // only those of the cleared forums.
    HTTPCookieStorage::shared().setCookie(*HTTPCookie::fromProperties(
        Dictionary{{"Name", "session"}, {"Value", "abc"}, {"Domain", "forum.example"}, {"Path", "/"}}));
    // A login counts as stored only when both user name and password are there.
    auto stored = [&](std::int64_t id) { return keychain.forumCredentials(std::to_string(id)).isComplete(); };

    openSettings();
    ASSERT_TRUE(tapRow("Clear saved logins"));
    EXPECT_EQ(alerts(), ": Are you sure you wish to clear all your saved forum credentials? (This may take a few seconds)\n");
    // Refusing must leave logins and cookies alike, since both are removed after the same answer.
    ASSERT_TRUE(press("No"));
    EXPECT_TRUE(stored(DemoForumID) && stored(otherForum) && stored(favouriteOnly));
    EXPECT_FALSE(HTTPCookieStorage::shared().cookies().empty());

    ASSERT_TRUE(tapRow("Clear saved logins"));
    ASSERT_TRUE(press("Yes"));
    EXPECT_EQ(alerts(), ": All login credentials have been cleared.\n");
    EXPECT_FALSE(stored(DemoForumID));
    EXPECT_FALSE(stored(otherForum)) << "a forum the store knows, though not a favourite";
    EXPECT_FALSE(stored(favouriteOnly));
    EXPECT_TRUE(HTTPCookieStorage::shared().cookies().empty());
    // The account is checked before its name is read: dereferencing an empty optional is
    // undefined.
    ASSERT_TRUE(keychain.pushAccount());
    EXPECT_EQ(keychain.pushAccount()->username, "pusher");
}

// After a restart the keyring is locked, and with nobody to unlock it (no
// display for its prompt here) nothing can be deleted: the screen says so
// instead of reporting the logins cleared.
TEST_F(SettingsTest, ClearingLoginsThatALockedKeyringKeepsSaysTheyStayed) {
    KeychainCredentials keychain = data().credentials();
    keychain.storeForumCredentials(std::to_string(DemoForumID), {"member", "secret"});
    // Proves the login was there and readable, so what follows is due to the lock.
    ASSERT_TRUE(keychain.forumCredentials(std::to_string(DemoForumID)).isComplete());
    // Locks the login collection through the Secret Service on the session bus. The status 0 is
    // asserted because with an unlocked keyring the clearing would simply succeed and the test
    // would say nothing about locks.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                          "org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);

    openSettings();
    ASSERT_TRUE(tapRow("Clear saved logins"));
    ASSERT_TRUE(press("Yes"));
    // No keyring is named here: the locked one is the default, which is reported as an error and
    // not in the list of locked keyrings.
    EXPECT_EQ(alerts(), ": The saved forum logins could not be cleared: the keyring is locked.\n");
}

// The demo forum's login in the login keyring, and an older copy of its
// password that an earlier run left in another of the person's keyrings,
// "Other", which this run finds locked. Clearing asks the keyring to unlock
// "Other" with its own prompt, which the person answers as `answer` says
// (nobody answers when it is empty: the prompt cannot show).
class ClearingBesideAnotherLockedKeyringTest : public SettingsTest {
protected:
    void SetUp() override {
        // Entries are stored under the bundle's identifier, the same service storedPassword looks
        // them up by.
        const std::string service = Bundle::main().identifier();
        ASSERT_NO_FATAL_FAILURE(testing::storeInLoginCollection(
            service, {{KeychainCredentials::forumUserAccount(forumID), "member"},
                      {KeychainCredentials::forumPasswordAccount(forumID), "secret"}}));
        // Only the password has a copy in "Other", not the user name. The tests below use this to
        // tell the two keyrings apart.
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
            "Other", service, {{KeychainCredentials::forumPasswordAccount(forumID), "old secret"}}));
        // Both keyrings are filled before the restart, so the application meets them as an earlier
        // run would have left them.
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        // The answer is read here, so a derived fixture has to set it before calling this SetUp.
        // With an empty answer nobody is started and the prompt stays unanswered.
        if (!answer.empty()) {
            ASSERT_NO_FATAL_FAILURE(person.start(answer, "other-password"));
        }
        // Runs last, so the application comes up with the keyrings already in their final state.
        SettingsTest::SetUp();
    }

    void clear() {
        openSettings();
        ASSERT_TRUE(tapRow("Clear saved logins"));
        ASSERT_TRUE(press("Yes"));
        // The clearing works in the background, so its alert comes some time after "Yes"; the
        // confirmation has gone by then, and any alert seen is the outcome.
        ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    }

    // What the keyring holds of the login, read afresh: "" for nothing, or
    // the keychain's failure.
    std::string storedPassword() {
        // A missing entry and a failure both give no password; only the error tells them apart. A
        // locked copy reads as "error -25308", a cleared one as "".
        std::optional<Error> error;
        std::optional<std::string> password = KeychainUtils::getPasswordForUsername(
            KeychainCredentials::forumPasswordAccount(forumID), Bundle::main().identifier(), &error);
        if (error) return "error " + std::to_string(error->code());
        return password.value_or("");
    }

    const std::string forumID = std::to_string(DemoForumID);
    std::string answer;
    // Members are destroyed in reverse order, so the person answering prompts goes before the
    // daemon that shows them.
    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
};

// Nobody unlocks "Other": the login is not cleared there, and the screen
// says so, naming that keyring (the login keyring is unlocked), instead of
// counting it gone; what the login keyring held went.
TEST_F(ClearingBesideAnotherLockedKeyringTest, ALoginThatAnotherLockedKeyringKeepsIsToldWithItsName) {
    clear();
    EXPECT_EQ(alerts(), ": The saved forum logins in the keyring \"Other\" stay, as it is locked; every other saved "
                        "forum login has been cleared.\n");
    EXPECT_TRUE(press("OK"));
    // The user name was stored in the login keyring alone, so its absence shows that this keyring
    // was cleared in spite of the locked one beside it.
    EXPECT_EQ(KeychainUtils::getPasswordForUsername(KeychainCredentials::forumUserAccount(forumID),
                                                    Bundle::main().identifier(), nullptr),
              std::nullopt)
        << "what the login keyring held went";
    // The password has a second copy in "Other", so asking for it meets the lock instead of
    // finding nothing.
    EXPECT_EQ(storedPassword(), "error -25308") << "still out of reach in \"Other\"";
}

class ClearingBesideAnotherKeyringThePersonUnlocksTest : public ClearingBesideAnotherLockedKeyringTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which starts the person only when there is an answer to give.
        answer = "unlock";
        ClearingBesideAnotherLockedKeyringTest::SetUp();
    }
};

TEST_F(ClearingBesideAnotherKeyringThePersonUnlocksTest, EveryCopyOfTheLoginIsCleared) {
    clear();
    EXPECT_EQ(alerts(), ": All login credentials have been cleared.\n");
    EXPECT_TRUE(press("OK"));
    // One prompt for the one locked keyring: the login keyring must not cause a second.
    EXPECT_EQ(person.promptsAnswered(), 1);
    // Empty means neither a copy nor a lock in the way, so the older password in "Other" went as
    // well.
    EXPECT_EQ(storedPassword(), "");
}

// Logins of three forums in three keyrings: the login keyring's, "Vault"'s
// and "Safe"'s. Each of the other two is unlocked (as the person may have
// done) or left locked (nobody answers its prompt here: none can show). The
// screen says which keyrings keep their logins, and that the rest of the
// forums' logins went, which they did; the push account, which the clear
// leaves, stays in the login keyring.
struct SeveralKeyrings {
    // Names the test as well as its picture, so it may hold only characters GoogleTest allows in a
    // test name.
    const char* name;
    bool vaultLocked, safeLocked;
    // The alert's message alone; the test adds the ": " that an empty title leaves in front and
    // the line end.
    const char* told;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise print the bytes of the struct.
void PrintTo(const SeveralKeyrings& row, std::ostream* out) { *out << row.name; }

class ClearingLoginsInSeveralKeyringsTest : public SettingsTest,
                                            public ::testing::WithParamInterface<SeveralKeyrings> {
protected:
    static constexpr std::int64_t VaultForum = 2, SafeForum = 3;

    void SetUp() override {
        // Comes first here, unlike in the fixture above, because the lines below already need the
        // data manager and its credentials.
        SettingsTest::SetUp();
        const std::string service = Bundle::main().identifier();
        // The forums must be known to the store: the clearing takes its ids from there and from
        // the favourites, and would otherwise pass these two logins by.
        for (std::int64_t forumID : {VaultForum, SafeForum})
            data().forumStore().cacheForumInfo(forumID, "Forum " + std::to_string(forumID),
                                               "http://forum" + std::to_string(forumID) + ".example", "", Value());
        data().credentials().storeForumCredentials(std::to_string(DemoForumID), {"member", "secret"});
        data().credentials().storePushAccount({"pusher", "push-secret"});
        // Each row of this small table pairs a keyring with its forum and with whether it stays
        // locked, so both are set up by the same code.
        for (auto [label, forumID, locked] : {std::tuple{"Vault", VaultForum, GetParam().vaultLocked},
                                               std::tuple{"Safe", SafeForum, GetParam().safeLocked}}) {
            const std::string id = std::to_string(forumID);
            // The keyring is made locked in either case and, where the row wants it open, unlocked
            // again afterwards.
            ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
                label, service,
                {{KeychainCredentials::forumUserAccount(id), "member"},
                 {KeychainCredentials::forumPasswordAccount(id), "secret"}},
                /*unlockedAgain=*/!locked));
        }
    }

    // What the keyring answers for a forum's user name now: "" for nothing,
    // or the keychain's failure.
    static std::string storedUser(std::int64_t forumID) {
        // The error is asked for because a locked keyring and a deleted entry both return no name.
        std::optional<Error> error;
        std::optional<std::string> user = KeychainUtils::getPasswordForUsername(
            KeychainCredentials::forumUserAccount(std::to_string(forumID)), Bundle::main().identifier(), &error);
        if (error) return "error " + std::to_string(error->code());
        return user.value_or("");
    }
};

TEST_P(ClearingLoginsInSeveralKeyringsTest, TheScreenSaysWhichKeyringsKeepTheirLoginsAndThatTheRestWent) {
    const SeveralKeyrings& row = GetParam();
    openSettings();
    ASSERT_TRUE(tapRow("Clear saved logins"));
    ASSERT_TRUE(press("Yes"));
    // The outcome is waited for, as the clearing runs in the background.
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts(), std::string(": ") + row.told + "\n");
    EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("logins-cleared-") + row.name + ".png")));
    EXPECT_TRUE(press("OK"));
    // What a read gives while a locked keyring still holds the entry; a cleared one gives ""
    // instead.
    const std::string stays = "error " + std::to_string(static_cast<int>(KeychainStatus::InteractionNotAllowed));
    EXPECT_EQ(storedUser(DemoForumID), "") << "the login keyring's";
    // For OneLocked this expects "" from "Vault" and the error from "Safe", so the message is
    // checked against what really happened in each keyring.
    EXPECT_EQ(storedUser(VaultForum), row.vaultLocked ? stays : "");
    EXPECT_EQ(storedUser(SafeForum), row.safeLocked ? stays : "");
    std::optional<Credentials> push = data().credentials().pushAccount();
    // Stops before the dereference below if the push account went with the forum logins.
    ASSERT_TRUE(push) << "the clear is the forums' alone";
    EXPECT_EQ(push->username, "pusher");
}

// The rows lock none, one and both of the extra keyrings, which covers the plain message, the
// singular and the plural. The last argument puts the row's name in the test's name in place of a
// number.
INSTANTIATE_TEST_SUITE_P(
    LockedOrNot, ClearingLoginsInSeveralKeyringsTest,
    ::testing::Values(
        SeveralKeyrings{"NoneLocked", false, false, "All login credentials have been cleared."},
        SeveralKeyrings{"OneLocked", false, true,
                        "The saved forum logins in the keyring \"Safe\" stay, as it is locked; every other saved "
                        "forum login has been cleared."},
        SeveralKeyrings{"TwoLocked", true, true,
                        "The saved forum logins in the keyrings \"Vault\" and \"Safe\" stay, as they are locked; "
                        "every other saved forum login has been cleared."}),
    [](const ::testing::TestParamInfo<SeveralKeyrings>& info) { return std::string(info.param.name); });

// A keyring left locked beside another failure (a keyring that stopped
// answering half-way): the message never says the rest went.
TEST(ClearedLoginsMessage, SaysSomeOthersStayedWhenAnotherFailureCameBesideALockedKeyring) {
    // NotAvailable is deliberately not the code for a locked keyring, so the row without locked
    // keyrings gets the general sentence and not the one about the lock.
    const Error stopped(KeychainUtils::ErrorDomain, static_cast<std::int64_t>(KeychainStatus::NotAvailable));
    // One, two and no locked keyrings, each beside the same failure.
    struct Case {
        std::vector<std::string> locked;
        const char* told;
    } cases[] = {
        {{"Safe"}, "The saved forum logins in the keyring \"Safe\" stay, as it is locked, and some others could not "
                   "be cleared."},
        {{"Vault", "Safe"}, "The saved forum logins in the keyrings \"Vault\" and \"Safe\" stay, as they are "
                            "locked, and some others could not be cleared."},
        {{}, "The saved forum logins could not be cleared."},
    };
    for (const Case& c : cases) {
        // The result is put together by hand, so the wording is checked without a keyring or a
        // screen.
        KeychainClearResult result;
        result.lockedKeyrings = c.locked;
        result.error = stopped;
        EXPECT_EQ(SettingsViewController::clearedMessage(result), c.told);
    }
}

} // namespace
} // namespace zd::test
