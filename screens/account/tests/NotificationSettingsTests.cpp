// The push account screen against the demo forum's central service: the
// form's checks and Return key, the e-mail row, logging in, creating an
// account, the service forgetting an account, a refused login, logging out,
// and a keyring that keeps an account forgotten.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/account/NotificationSettingsViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"

#include <csignal>
#include <cstdlib>

namespace zd::test {
namespace {

class NotificationSettingsTest : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        data().logoutPush();
        data().initPushWithToken(Data{0x0a, 0x1b, 0x2c, 0x3d});
        // The logout's deletion and the read go on the keychain's thread:
        // done before the test stores an account of its own.
        settle();
    }

    Ref<NotificationSettingsViewController> openScreen() {
        auto screen = std::dynamic_pointer_cast<NotificationSettingsViewController>(open("zd://notificationSettings"));
        settle();
        return screen;
    }

    // Fills the form as typed: empty texts stay empty.
    static void fill(NotificationSettingsViewController& screen, const std::string& name, const std::string& password,
                     const std::string& email = {}) {
        screen.usernameField()->setText(name);
        screen.passwordField()->setText(password);
        screen.emailField()->setText(email);
    }

    void switchCreate(NotificationSettingsViewController& screen, bool on) {
        screen.resignTextFields();
        driver.runUntilIdle();
        if (screen.createSwitch()->isOn() != on) driver.tap(screen.createSwitch());
        driver.runUntilIdle();
    }

    // The rows of the form's section, as the table shows them.
    static long formRows(NotificationSettingsViewController& screen) {
        return screen.tableView()->numberOfRowsInSection(1);
    }

    std::optional<Credentials> storedAccount() { return data().credentials().pushAccount(); }

    // Logged out, though the keyring kept the account: what the person sees.
    void expectLoggedOutWithTheAccountKept(const std::string& advice) {
        ASSERT_TRUE(driver.runUntil([] { return !alerts().empty(); }));
        EXPECT_EQ(alerts(), "Push Login Not Cleared: This device is logged out of the push notification service, but "
                            "the keyring did not delete your push user name and password, so it may be logged in "
                            "with them again next time. " +
                                advice + "\n");
        EXPECT_FALSE(data().usingPush()) << "the logout itself stands";
        EXPECT_TRUE(findButton("Login"));
    }
};

TEST_F(NotificationSettingsTest, TheFormIsCheckedBeforeAnythingIsSent) {
    struct Case {
        bool create;
        const char *name, *password, *email, *message;
    } cases[] = {
        {false, "", "secret", "", "You must enter your user name to login."},
        {true, "", "secret", "a@b.org", "You must enter a user name to create an account."},
        {false, "demo", "", "", "You must enter your password to login."},
        {true, "demo", "", "a@b.org", "You must enter a password to create an account."},
        {true, "demo", "secret", "", "You must enter your e-mail address to create an account."},
    };
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        switchCreate(*screen, c.create);
        fill(*screen, c.name, c.password, c.email);
        screen->doLogin();
        driver.runUntilIdle();
        EXPECT_EQ(alerts(), std::string("Error: ") + c.message + "\n") << c.message;
        press("OK");
    }
    EXPECT_TRUE(forum->pushDevices().empty()) << "nothing reached the service";
    EXPECT_FALSE(data().usingPush());
}

TEST_F(NotificationSettingsTest, ReturnMovesToTheFirstEmptyFieldOrSendsAFullForm) {
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    // Each row: which field has the focus afterwards, by the getter's result.
    struct Row {
        bool create;
        std::string name, password, email;
        int from;     // 0 user name, 1 password, 2 e-mail
        int expected; // the same numbers; -1: the form was sent
        UIReturnKeyType key; // the return key the field was given
    } rows[] = {
        {false, "", "secret", "", 1, 0, UIReturnKeyNext},
        {false, "demo", "", "", 0, 1, UIReturnKeyNext},
        {true, "demo", "secret", "", 1, 2, UIReturnKeyNext},
        {true, "demo", "secret", "", 2, 2, UIReturnKeyGo},
    };
    auto fieldAt = [&](int i) {
        return i == 0 ? screen->usernameField() : i == 1 ? screen->passwordField() : screen->emailField();
    };
    for (const Row& row : rows) {
        switchCreate(*screen, row.create);
        fill(*screen, row.name, row.password, row.email);
        screen->resignTextFields();
        ASSERT_TRUE(fieldAt(row.from)->becomeFirstResponder());
        EXPECT_EQ(fieldAt(row.from)->returnKeyType(), row.key) << row.from;
        driver.typeText("\n");
        driver.runUntilIdle();
        EXPECT_TRUE(fieldAt(row.expected)->isFirstResponder()) << "from " << row.from << " to " << row.expected;
    }
    EXPECT_TRUE(forum->pushDevices().empty());

    // Complete: Return sends the login and the keyboard goes.
    switchCreate(*screen, false);
    fill(*screen, demo_seed::PushAccountName, MemberPassword);
    screen->resignTextFields();
    ASSERT_TRUE(screen->usernameField()->becomeFirstResponder());
    EXPECT_EQ(screen->usernameField()->returnKeyType(), UIReturnKeyGo);
    driver.typeText("\n");
    settle();
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
    EXPECT_TRUE(data().usingPush());
    // What the keyboard scrolled away comes back with it: the page rests
    // within its rows, not below the account's last one.
    UITableView& table = *screen->tableView();
    EXPECT_GE(table.contentOffset().y, table.minimumContentOffset().y);
    EXPECT_LE(table.contentOffset().y, table.maximumContentOffset().y) << "scrolled past the rows";
    ASSERT_TRUE(driver.savePNG(test::picturePath("push-settings-after-return.png")));
}

TEST_F(NotificationSettingsTest, TheCreateSwitchBringsTheEmailRowAndLoginSendsNoneWhenOff) {
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(formRows(*screen), 4);
    EXPECT_TRUE(findButton("Login"));
    switchCreate(*screen, true);
    EXPECT_EQ(formRows(*screen), 5);
    EXPECT_TRUE(driver.findView("E-Mail Address"));
    EXPECT_TRUE(findButton("Create Account"));
    switchCreate(*screen, false);
    EXPECT_EQ(formRows(*screen), 4);
    EXPECT_FALSE(driver.findView("E-Mail Address"));

    // Off, an e-mail left in the hidden field goes nowhere: this logs in to
    // the existing account rather than creating one.
    fill(*screen, demo_seed::PushAccountName, MemberPassword, "someone@example.org");
    ASSERT_TRUE(tapButton("Login"));
    settle();
    EXPECT_EQ(alerts(), "");
    ASSERT_EQ(forum->pushDevices().size(), 1u);
    EXPECT_EQ(forum->pushDevices()[0].accountName, demo_seed::PushAccountName);
    EXPECT_EQ(forum->pushDevices()[0].token, "<0a1b2c3d>");
    EXPECT_TRUE(forum->pushDevices()[0].active);
    std::optional<Credentials> stored = storedAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, demo_seed::PushAccountName);
    EXPECT_EQ(stored->password, MemberPassword);
    EXPECT_TRUE(driver.findView("User Name:"));
    EXPECT_TRUE(findButton("Logout"));
    EXPECT_TRUE(data().pushVerified());
}

// A keyring that does not answer (stopped here; an unlock prompt waiting on
// the person does the same) holds up neither the screen nor its loop: the
// account is stored, and the screen shows it, once the keyring answers.
TEST_F(NotificationSettingsTest, TheScreenGoesOnWhileTheKeyringDoesNotAnswer) {
    const char* named = std::getenv("ZD_KEYRING_DAEMON");
    const pid_t daemon = named ? static_cast<pid_t>(std::atoi(named)) : 0;
    ASSERT_GT(daemon, 1) << "run through with-keyring-and-display.sh, which names its daemon";
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    fill(*screen, demo_seed::PushAccountName, MemberPassword);

    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t daemon;
        ~Resume() { ::kill(daemon, SIGCONT); }
    } resume{daemon};
    // Tapped by hand: a driver's tap waits for the app to go idle, and the
    // app is busy until the stopped keyring gives up.
    Ref<UIView> login = findButton("Login");
    ASSERT_TRUE(login && login->window());
    const CGRect frame = login->convertRectToView(login->bounds(), nullptr);
    const CGPoint middle = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    driver.application()->handleTouch(UITouchPhaseBegan, middle);
    driver.application()->handleTouch(UITouchPhaseEnded, middle);
    ASSERT_TRUE(driver.runUntil(
        [&] {
            return !forum->pushDevices().empty() && screen->loadingView() &&
                   screen->loadingView()->visibleText().find("Saving...") != std::string::npos;
        },
        20))
        << "the account is saved while the keyring does not answer";
    bool served = false;
    performAfterDelay(nullptr, 0.1, [&] { served = true; });
    EXPECT_TRUE(driver.runUntil([&] { return served; }, 20)) << "the loop goes on";
    EXPECT_FALSE(data().usingPush()) << "nothing is known of the keyring yet";

    ::kill(daemon, SIGCONT);
    ASSERT_TRUE(driver.runUntil([&] { return data().usingPush(); }, 60));
    settle();
    EXPECT_FALSE(screen->loadingView());
    EXPECT_TRUE(driver.findView("User Name:"));
    EXPECT_TRUE(findButton("Logout"));
    std::optional<Credentials> stored = storedAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, demo_seed::PushAccountName);
    EXPECT_EQ(alerts(), "");
}

// A keyring that will not take the account (its collection locked, and no
// one to answer the unlock prompt): the person is told, and the form stays.
TEST_F(NotificationSettingsTest, AnAccountTheKeyringCouldNotKeepIsToldToThePerson) {
    lockKeyring();
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    fill(*screen, demo_seed::PushAccountName, MemberPassword);
    ASSERT_TRUE(tapButton("Login"));
    settle();
    // Idle can come between the indicator going and the screen hearing of the reply.
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts(), "Push Login Not Saved: The keyring did not keep your push user name and password, so this "
                        "device is not logged in to the push notification service. Unlock the keyring and log in "
                        "again.\n");
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-not-saved.png")));
    EXPECT_TRUE(press("OK"));
    EXPECT_FALSE(data().usingPush());
    EXPECT_FALSE(screen->loadingView());
    EXPECT_TRUE(findButton("Login"));
}

// The push account left by an earlier run in another of the person's
// keyrings, "Old Logins", which this run finds locked while the login
// keyring is unlocked; the person refuses the keyring's prompt to unlock it.
class PushAccountInAnotherLockedKeyringTest : public NotificationSettingsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
            "Old Logins", Bundle::main().identifier(),
            {{std::string(KeychainCredentials::PushUserAccount), "old-pusher"},
             {std::string(KeychainCredentials::PushPasswordAccount), "old-password"}}));
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        ASSERT_NO_FATAL_FAILURE(person.start("refuse"));
        NotificationSettingsTest::SetUp();
    }

    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
};

// "Unlock the keyring" alone would point at the login keyring, which is
// unlocked: the advice names the keyring that keeps the account.
TEST_F(PushAccountInAnotherLockedKeyringTest, TheMessageNamesTheKeyringToUnlock) {
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    fill(*screen, demo_seed::PushAccountName, MemberPassword);
    ASSERT_TRUE(tapButton("Login"));
    settle();
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts(), "Push Login Not Saved: The keyring did not keep your push user name and password, so this "
                        "device is not logged in to the push notification service. Unlock the keyring \"Old Logins\" "
                        "and log in again.\n");
    EXPECT_GE(person.promptsAnswered(), 1);
    EXPECT_TRUE(press("OK"));
    EXPECT_FALSE(data().usingPush());
}

// The push account that an earlier run left in the person's keyring
// "Vault", which this run finds locked: its unlock prompt shows as the
// program starts and reads the account, and the person takes their time.
class PushAccountBehindAnUnlockPromptTest : public NotificationSettingsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
            "Vault", Bundle::main().identifier(),
            {{std::string(KeychainCredentials::PushUserAccount), demo_seed::PushAccountName},
             {std::string(KeychainCredentials::PushPasswordAccount), MemberPassword}}));
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        ASSERT_NO_FATAL_FAILURE(person.start("unlock", "other-password", /*held=*/true));
        // Not the push fixture's own start: it forgets the stored account.
        AccountScreenFixture::SetUp();
    }

    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
};

// Opened while the prompt is up, the screen neither waits on it nor shows
// the form as if nobody were logged in: it shows that it is loading, and
// the stored account once the person has unlocked the keyring.
TEST_F(PushAccountBehindAnUnlockPromptTest, TheScreenShowsTheAccountOnceTheKeyringAnswers) {
    bool read = false;
    data().initPushWithToken(Data{0x0a, 0x1b, 0x2c, 0x3d}, [&read] { read = true; });
    ASSERT_TRUE(driver.runUntil([&] { return person.promptsAnswered() == 1; })) << "no unlock prompt showed";

    // Not through open(), which would wait for the keyring to be idle.
    auto screen = std::dynamic_pointer_cast<NotificationSettingsViewController>(
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://notificationSettings")));
    ASSERT_TRUE(screen);
    // Until the screen shows something: the form, or that it is loading.
    ASSERT_TRUE(driver.runUntil([&] { return screen->loadingView() || findButton("Login"); }));
    EXPECT_TRUE(screen->loadingView() && screen->loadingView()->visibleText().find("Loading...") != std::string::npos);
    EXPECT_FALSE(findButton("Login")) << "the form, while the stored account is on its way";
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-account-on-its-way.png")));
    EXPECT_FALSE(read);

    person.release();
    ASSERT_TRUE(driver.runUntil([&] { return read; }));
    settle();
    EXPECT_TRUE(data().usingPush());
    EXPECT_FALSE(screen->loadingView());
    EXPECT_TRUE(driver.findView(demo_seed::PushAccountName));
    EXPECT_TRUE(findButton("Logout"));
    EXPECT_FALSE(findButton("Login"));
    EXPECT_EQ(alerts(), "");
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-account-read.png")));
}

// The login keyring locked after the account was read, with nobody to
// answer its unlock prompt (none can show here): the logout cannot delete
// the account, and says so instead of passing for done.
TEST_F(NotificationSettingsTest, ALogoutWhoseAccountTheLockedKeyringKeepsSaysItStays) {
    data().credentials().storePushAccount({demo_seed::PushAccountName, MemberPassword});
    data().initPushWithToken(data().deviceToken());
    settle();
    ASSERT_TRUE(data().usingPush());
    openScreen();
    lockKeyring();
    ASSERT_TRUE(tapButton("Logout"));
    settle();
    ASSERT_NO_FATAL_FAILURE(expectLoggedOutWithTheAccountKept("Unlock the keyring and log out again."));
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-logout-not-cleared.png")));
    EXPECT_TRUE(press("OK"));
}

// The account in the login keyring, and an older copy an earlier run left
// in the person's keyring "Vault", locked; the person refuses its prompt
// when the logout asks to unlock it.
class PushLogoutBesideAnotherLockedKeyringTest : public NotificationSettingsTest {
protected:
    void SetUp() override {
        const std::string service = Bundle::main().identifier();
        const std::string user(KeychainCredentials::PushUserAccount), password(KeychainCredentials::PushPasswordAccount);
        ASSERT_NO_FATAL_FAILURE(
            testing::storeInLoginCollection(service, {{user, demo_seed::PushAccountName}, {password, MemberPassword}}));
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection("Vault", service, {{password, "older-password"}}));
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        ASSERT_NO_FATAL_FAILURE(person.start("refuse"));
        // Not the push fixture's own start: it forgets the stored account.
        AccountScreenFixture::SetUp();
        data().initPushWithToken(Data{0x0a, 0x1b, 0x2c, 0x3d});
        settle();
    }

    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
};

TEST_F(PushLogoutBesideAnotherLockedKeyringTest, TheMessageNamesTheKeyringThatKeepsIt) {
    ASSERT_TRUE(data().usingPush());
    openScreen();
    ASSERT_TRUE(tapButton("Logout"));
    settle();
    ASSERT_NO_FATAL_FAILURE(expectLoggedOutWithTheAccountKept("Unlock the keyring \"Vault\" and log out again."));
    EXPECT_EQ(person.promptsAnswered(), 1);
    EXPECT_EQ(Keychain::shared().lockedKeyringHolding(Bundle::main().identifier(), KeychainCredentials::PushPasswordAccount),
              "Vault");
    EXPECT_TRUE(press("OK"));
}

TEST_F(NotificationSettingsTest, ANewAccountIsShownUnverified) {
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    switchCreate(*screen, true);
    fill(*screen, "newcomer", "fresh-password", "newcomer@example.org");
    ASSERT_TRUE(tapButton("Create Account"));
    settle();
    // Idle can come between the indicator going and the screen hearing of the reply.
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    EXPECT_NE(alerts().find("Your account was created successfully."), std::string::npos) << alerts();
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-created.png")));
    press("OK");
    EXPECT_TRUE(data().usingPush());
    EXPECT_FALSE(data().pushVerified());
    auto status = driver.findViews([](const UIView& view) {
        return view.visibleText().find("however you have not activated your account yet") != std::string::npos;
    });
    EXPECT_FALSE(status.empty());
    EXPECT_TRUE(driver.findView("newcomer"));
    EXPECT_EQ(storedAccount()->username, "newcomer");
}

// The service creates the account and its answer is lost on the way: the
// person is told of the connection error, and the creation is not sent
// again by itself, which would be told that the name is taken and make the
// screen forget the account.
TEST_F(NotificationSettingsTest, ACreationWhoseReplyIsLostIsNotSentAgain) {
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    switchCreate(*screen, true);
    fill(*screen, "newcomer", "fresh-password", "newcomer@example.org");
    DemoForum::Failure lost;
    lost.kind = DemoForum::FailureKind::DropReply;
    lost.scope = DemoForum::FailureScope::Central;
    lost.count = 1;
    forum->setFailure(lost);
    ASSERT_TRUE(tapButton("Create Account"));
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }, 120));
    forum->setFailure({});
    EXPECT_EQ(alerts().rfind("Error: Connection error: ", 0), 0u) << alerts();
    press("OK");
    ASSERT_EQ(forum->pushDevices().size(), 1u) << "the service did create it";
    EXPECT_EQ(forum->pushDevices()[0].accountName, "newcomer");
    EXPECT_FALSE(data().usingPush());
    EXPECT_TRUE(findButton("Create Account")) << "the form stays for the person to log in";
}

TEST_F(NotificationSettingsTest, AnAccountTheServiceNoLongerKnowsIsForgotten) {
    data().credentials().storePushAccount({"ghost", "long-gone"});
    data().initPushWithToken(data().deviceToken());
    settle();
    ASSERT_TRUE(data().usingPush());
    openScreen();
    EXPECT_FALSE(storedAccount());
    EXPECT_FALSE(data().usingPush());
    EXPECT_TRUE(findButton("Login"));
    EXPECT_EQ(alerts(), "") << "getpush answered; its data was null";
}

// The same with the login keyring locked after the account was read, and
// nobody to answer its unlock prompt: the account is forgotten all the
// same, and the person hears that the keyring keeps it.
TEST_F(NotificationSettingsTest, AnAccountTheServiceNoLongerKnowsThatTheLockedKeyringKeepsIsToldToStay) {
    data().credentials().storePushAccount({"ghost", "long-gone"});
    data().initPushWithToken(data().deviceToken());
    settle();
    ASSERT_TRUE(data().usingPush());
    lockKeyring();
    openScreen();
    ASSERT_NO_FATAL_FAILURE(expectLoggedOutWithTheAccountKept("Unlock the keyring and log out again."));
    EXPECT_TRUE(press("OK"));
}

TEST_F(NotificationSettingsTest, AnAccountTheServiceCouldNotCheckStaysAndCanLogOut) {
    struct Case {
        const char* name;
        DemoForum::FailureKind kind;
        const char* alert;
    };
    const Case cases[] = {
        {"a reply that is not JSON", DemoForum::FailureKind::NotJSON, "Parse Error"},
        {"a service out of reach", DemoForum::FailureKind::DropConnection, "Connection error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data().credentials().storePushAccount({demo_seed::PushAccountName, MemberPassword});
        data().initPushWithToken(data().deviceToken());
        settle();
        forum->setFailure({c.kind, DemoForum::FailureScope::Central});
        auto screen = openScreen();
        ASSERT_TRUE(screen);
        // The check goes out after the screen shows; on a busy machine its
        // answer can come after the loop was first idle.
        EXPECT_TRUE(driver.runUntil([&] { return alerts().find(c.alert) != std::string::npos; }, 30)) << alerts();
        press("OK");
        forum->setFailure({});
        EXPECT_TRUE(storedAccount()) << "nothing said the account is gone";
        EXPECT_TRUE(driver.findView(demo_seed::PushAccountName));
        ASSERT_TRUE(tapButton("Logout"));
        settle();
        EXPECT_FALSE(data().usingPush());
        EXPECT_TRUE(findButton("Login"));
        navigator->removeAllViewControllers();
        open("zd://start");
    }
}

TEST_F(NotificationSettingsTest, ARefusedLoginForgetsTheStoredAccountAndResetsTheForm) {
    data().credentials().storePushAccount({demo_seed::PushAccountName, MemberPassword});
    data().initPushWithToken(data().deviceToken());
    settle();
    auto screen = openScreen();
    ASSERT_TRUE(findButton("Logout"));
    // Logging out of the stored account, then a wrong password.
    ASSERT_TRUE(tapButton("Logout"));
    settle();
    ASSERT_TRUE(findButton("Login"));
    switchCreate(*screen, true);
    switchCreate(*screen, false);
    fill(*screen, demo_seed::PushAccountName, "not-the-password");
    Ref<UITextField> typedInto = screen->usernameField();
    data().credentials().storePushAccount({"earlier", "stored"});
    ASSERT_TRUE(tapButton("Login"));
    settle();
    // Idle can come between the indicator going and the screen hearing of the reply.
    ASSERT_TRUE(driver.runUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts(), "Error: The push user name or password is not correct.\n");
    press("OK");
    EXPECT_FALSE(storedAccount());
    EXPECT_NE(screen->usernameField(), typedInto) << "new fields";
    EXPECT_EQ(screen->usernameField()->text(), "");
    EXPECT_FALSE(screen->createSwitch()->isOn());
}

// A refused login forgets the stored account; the login keyring, locked
// with nobody to answer its prompt, keeps it, and the person hears so.
TEST_F(NotificationSettingsTest, ARefusedLoginWhoseAccountTheLockedKeyringKeepsSaysItStays) {
    auto screen = openScreen();
    ASSERT_TRUE(findButton("Login"));
    data().credentials().storePushAccount({"earlier", "stored"});
    lockKeyring();
    fill(*screen, demo_seed::PushAccountName, "not-the-password");
    ASSERT_TRUE(tapButton("Login"));
    settle();
    ASSERT_TRUE(driver.runUntil([] { return alerts().find("Push Login Not Cleared") != std::string::npos; }));
    EXPECT_EQ(alerts(), "Error: The push user name or password is not correct.\n"
                        "Push Login Not Cleared: This device is logged out of the push notification service, but "
                        "the keyring did not delete your push user name and password, so it may be logged in with "
                        "them again next time. Unlock the keyring and log out again.\n");
    EXPECT_FALSE(data().usingPush());
}

TEST_F(NotificationSettingsTest, LogoutStopsTheDeviceAndShowsTheForm) {
    data().credentials().storePushAccount({demo_seed::PushAccountName, MemberPassword});
    bool read = false;
    data().initPushWithToken(data().deviceToken(), [&read] { read = true; });
    ASSERT_TRUE(driver.runUntil([&read] { return read; }));
    ASSERT_TRUE(data().usingPush());
    openScreen();
    EXPECT_TRUE(driver.findView(demo_seed::PushAccountName));
    EXPECT_TRUE(driver.savePNG(test::picturePath("push-logged-in.png")));
    ASSERT_TRUE(tapButton("Logout"));
    settle();
    EXPECT_FALSE(storedAccount());
    EXPECT_FALSE(data().usingPush());
    ASSERT_FALSE(forum->pushDevices().empty());
    for (const DemoForum::PushDevice& device : forum->pushDevices()) EXPECT_FALSE(device.active);
    EXPECT_TRUE(findButton("Login"));
}

} // namespace
} // namespace zd::test
