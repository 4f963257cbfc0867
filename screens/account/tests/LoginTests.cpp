// The login form against the demo forum: its checks and Return key, the
// pushed face (stores, refreshes, goes), the modal face of a members-only
// forum, a refusal, a member not yet authenticated, and the push account
// named to the forum.
#include "platform/foundation/tests/support/TestPictures.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "lattice/views/ProgressHUD.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/security/Keychain.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITextField.h"

#include <csignal>
#include <cstdlib>

namespace zd::test {
namespace {

const std::vector<std::string> AppNotifications = {"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
                                                   "refreshProfile",         "refreshSubs",      "refreshThread",
                                                   ModalLoginDisappearedNotification};

class LoginTest : public AccountScreenFixture {
protected:
    void SetUp() override {
        AccountScreenFixture::SetUp();
        data().clearCredentialsForCurrentForum();
        data().logoutPush();
        // Both delete on the keychain's thread: done before the test
        // stores anything of its own.
        settle();
        data().setLoggedIn(true);
        recordNotifications(AppNotifications);
    }
    void TearDown() override {
        data().setOptions(Dictionary());
        AccountScreenFixture::TearDown();
    }

    Ref<LoginViewController> openLogin(const std::string& path = "zd://loginView") {
        open(path);
        return top<LoginViewController>();
    }

    static void fill(LoginViewController& login, const std::string& name, const std::string& password) {
        login.usernameField()->setText(name);
        login.passwordField()->setText(password);
    }

    // What the keychain holds once the work handed to it has been done and
    // its outcome told on the main thread.
    Credentials stored() {
        waitForKeychain();
        return data().credentials().forumCredentials(std::to_string(DemoForumID));
    }

    void waitForKeychain() {
        auto drained = std::make_shared<bool>(false);
        Keychain::runInBackground([drained] { performOnMainThread([drained] { *drained = true; }); });
        ASSERT_TRUE(driver.runUntil([&] { return *drained; }, 60));
        driver.runUntilIdle();
    }
};

// The keyring daemon of the private session, which a test may stop.
pid_t keyringDaemon() {
    const char* pid = std::getenv("ZD_KEYRING_DAEMON");
    return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

TEST_F(LoginTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        Value options;
        const char *username, *password, *message;
    } cases[] = {
        {"no user name", Dictionary(), "", "secret", "You must enter your user name to login."},
        {"the build's wording", Dictionary{{"ZD_LOGIN_USERNAME_ERROR_TEXT", "Enter your member number."}}, "",
         "secret", "Enter your member number."},
        {"no password", Dictionary(), "demo", "", "You must enter your password to login."},
    };
    auto login = openLogin();
    ASSERT_TRUE(login);
    for (const Case& c : cases) {
        data().setOptions(c.options);
        fill(*login, c.username, c.password);
        login->doLogin();
        driver.runUntilIdle();
        EXPECT_EQ(alerts(), std::string("Error: ") + c.message + "\n") << c.name;
        EXPECT_EQ(login->hud()->alpha(), 0) << c.name;
        press("OK");
    }
    EXPECT_TRUE(forum->linkedPushNames().empty());
    EXPECT_FALSE(data().loggedIn());
    EXPECT_EQ(stored().username, "");
}

TEST_F(LoginTest, TheBuildMayNameTheUserNameField) {
    data().setOptions(Dictionary{{"ZD_LOGIN_USERNAME_FIELD_TEXT", "Member Number"}});
    auto login = openLogin();
    EXPECT_EQ(login->usernameField()->placeholder(), "Member Number");
    EXPECT_EQ(login->passwordField()->placeholder(), "Password");
    EXPECT_TRUE(login->passwordField()->isSecureTextEntry());
}

TEST_F(LoginTest, ReturnMovesBetweenTheFieldsAndLogsInWhenBothAreFilled) {
    auto login = openLogin();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->usernameField()->isFirstResponder()) << "the form opens on the user name";
    struct Case {
        const char *name, *password;
        bool fromPassword;
        bool toPassword; // where the focus is afterwards
    } cases[] = {
        {"", "secret", false, false},   // nothing to move to
        {"", "secret", true, false},    // back to the empty user name
        {"demo", "", true, true},       // stays in the empty password
        {"demo", "", false, true},      // on to the password
    };
    for (const Case& c : cases) {
        fill(*login, c.name, c.password);
        login->usernameField()->resignFirstResponder();
        login->passwordField()->resignFirstResponder();
        const Ref<UITextField>& from = c.fromPassword ? login->passwordField() : login->usernameField();
        ASSERT_TRUE(from->becomeFirstResponder());
        bool otherFilled = c.fromPassword ? *c.name : *c.password;
        EXPECT_EQ(from->returnKeyType(), otherFilled ? UIReturnKeyGo : UIReturnKeyNext);
        driver.typeText("\n");
        driver.runUntilIdle();
        EXPECT_TRUE((c.toPassword ? login->passwordField() : login->usernameField())->isFirstResponder())
            << c.name << "/" << c.password << " from " << (c.fromPassword ? "password" : "user name");
    }
    EXPECT_EQ(alerts(), "");

    fill(*login, demo_seed::MemberName, MemberPassword);
    login->passwordField()->resignFirstResponder();
    ASSERT_TRUE(login->passwordField()->becomeFirstResponder());
    EXPECT_EQ(login->passwordField()->returnKeyType(), UIReturnKeyGo);
    driver.typeText("\n");
    settle();
    EXPECT_TRUE(data().loggedIn());
}

// A field's line stands as far in from its row's edge on the side it
// starts from, whichever way it runs, editing or not: Hebrew and Arabic
// keep the inset from the right that Latin keeps from the left.
TEST_F(LoginTest, AFieldsLineKeepsTheRowsInsetOnTheSideItStartsFrom) {
    auto login = openLogin();
    ASSERT_TRUE(login);
    const Ref<UITextField>& field = login->usernameField();
    ASSERT_TRUE(field->superview());
    const CGRect row = field->superview()->convertRectToView(field->superview()->bounds(), nullptr);
    // The line's box as the field draws it, on the screen.
    auto line = [&] {
        auto context = CGContext::createRecording(field->bounds().size);
        UIGraphicsPushContext(context);
        field->drawRect(field->bounds());
        UIGraphicsPopContext();
        CGRect box = CGRectNull;
        for (const CGDrawingRecord& call : *context->recordedCalls())
            if (call.op == "showText") box = call.deviceBounds;
        return CGRectIsNull(box) ? box : field->convertRectToView(box, nullptr);
    };
    struct Case {
        const char* what;
        const char* text;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"Latin", "demo", false},
        {"Hebrew", "\u05E9\u05DC\u05D5\u05DD", true},
        {"Arabic", "\u0645\u0631\u062D\u0628\u0627", true},
    };
    field->setText("demo");
    field->resignFirstResponder();
    driver.runUntilIdle();
    const CGFloat latinInset = line().origin.x - row.origin.x;
    EXPECT_GT(latinInset, 0);
    for (const Case& c : cases)
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (editing ? ", editing" : ""));
            field->setText(c.text);
            if (editing) ASSERT_TRUE(field->becomeFirstResponder());
            else field->resignFirstResponder();
            driver.runUntilIdle();
            const CGRect shown = line();
            ASSERT_FALSE(CGRectIsNull(shown));
            const CGFloat inset = c.rightToLeft ? CGRectGetMaxX(row) - CGRectGetMaxX(shown) : shown.origin.x - row.origin.x;
            EXPECT_NEAR(inset, latinInset, 0.5);
        }
    field->setText("\u05E9\u05DC\u05D5\u05DD");
    driver.runUntilIdle();
    EXPECT_TRUE(driver.savePNG(test::picturePath("login-hebrew-user-name.png")));
}

TEST_F(LoginTest, ThePushedFormStoresTheLoginTellsTheScreensAndGoes) {
    auto login = openLogin();
    ASSERT_TRUE(login);
    EXPECT_FALSE(data().loggedIn()) << "opening the form ends the logged-in state";
    EXPECT_EQ(stack(), "LTNavigationController > LoginViewController");
    driver.tap(login->usernameField());
    EXPECT_TRUE(driver.findView("Cancel"));
    fill(*login, demo_seed::MemberName, MemberPassword);
    EXPECT_TRUE(driver.savePNG(test::picturePath("login-pushed.png")));
    ASSERT_TRUE(tapBarButton("Login"));
    settle();
    EXPECT_EQ(alerts(), "");
    EXPECT_TRUE(data().loggedIn());
    EXPECT_EQ(data().loggedInUsername(), demo_seed::MemberName);
    EXPECT_EQ(stored().username, demo_seed::MemberName);
    EXPECT_EQ(stored().password, MemberPassword);
    EXPECT_EQ(posted, (std::vector<std::string>{"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
                                                "refreshProfile", "refreshSubs", "refreshThread"}));
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
    EXPECT_EQ(login->usernameField()->text(), "");
    EXPECT_FALSE(login->navigationItem()->leftBarButtonItem());
    EXPECT_TRUE(forum->pushDevices().empty()) << "no central request in this edition";
}

class MembersOnlyLoginTest : public LoginTest {
protected:
    void SetUp() override {
        forumOptions.membersOnly = true;
        LoginTest::SetUp();
    }
};

TEST_F(MembersOnlyLoginTest, TheSheetClosesWithItsOwnNotificationOnly) {
    auto login = openLogin("zd://loginView/modal");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isModal());
    EXPECT_TRUE(data().loggedIn()) << "the sheet leaves the state alone";
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen > LTNavigationController > LoginViewController");
    fill(*login, demo_seed::MemberName, MemberPassword);
    EXPECT_TRUE(driver.savePNG(test::picturePath("login-modal.png")));
    login->doLogin();
    settle();
    EXPECT_EQ(posted, std::vector<std::string>{ModalLoginDisappearedNotification});
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
    EXPECT_EQ(stored().username, demo_seed::MemberName);

    // Cancelling the sheet says the same, and stores nothing.
    posted.clear();
    data().clearCredentialsForCurrentForum();
    login = openLogin("zd://loginView/modal");
    login->cancelPressed();
    driver.runUntilIdle();
    EXPECT_EQ(posted, std::vector<std::string>{ModalLoginDisappearedNotification});
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
    EXPECT_EQ(stored().username, "");
}

TEST_F(LoginTest, ARefusalShowsTheMessageAndFocusesTheUserNameAgain) {
    auto login = openLogin();
    fill(*login, demo_seed::MemberName, "wrong-password");
    login->doLogin();
    settle();
    ASSERT_EQ(UIAlertView::visibleAlertViews().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlertViews()[0]->tag(), LoginViewController::RefusalAlertTag);
    EXPECT_EQ(alerts(), "Error: Invalid user name or password.\n");
    EXPECT_FALSE(login->usernameField()->isFirstResponder());
    press("OK");
    EXPECT_TRUE(login->usernameField()->isFirstResponder());
    EXPECT_EQ(stack(), "LTNavigationController > LoginViewController");
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(stored().username, "");
}

TEST_F(LoginTest, AMemberNotYetAuthenticatedLeavesTheFormAsItWas) {
    // A new member of a site that confirms e-mail addresses.
    auto request = ZDAddonRequests::makeRequest(0, "register",
                                                {{"username", "fresh"},
                                                 {"password_md5", DataManager::md5("fresh-password")},
                                                 {"email", "fresh@example.org"},
                                                 {"birthday", "01/02/1990"}});
    request->startSynchronous();
    std::string reply = request->responseString().value_or("");
    ASSERT_NE(reply.find("\"emailverify\":true"), std::string::npos) << reply;

    auto login = openLogin();
    fill(*login, "fresh", "fresh-password");
    login->doLogin();
    settle();
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(login->hud()->alpha(), 0);
    EXPECT_EQ(stack(), "LTNavigationController > LoginViewController");
    EXPECT_EQ(login->usernameField()->text(), "fresh");
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(data().loggedIn());
    EXPECT_EQ(stored().username, "");
}

TEST_F(LoginTest, AStoredPushAccountIsNamedToTheForum) {
    data().credentials().storePushAccount({demo_seed::PushAccountName, MemberPassword});
    data().startPush();
    settle();
    ASSERT_TRUE(data().tryingToUsePush());
    auto login = openLogin();
    fill(*login, demo_seed::MemberName, MemberPassword);
    login->doLogin();
    settle();
    EXPECT_EQ(forum->linkedPushNames(), std::vector<std::string>{demo_seed::PushAccountName});
    EXPECT_TRUE(forum->pushDevices().empty()) << "the central service hears nothing from a login here";
}

// A keyring that does not answer (stopped here; a prompt waiting on the
// person does the same) holds up neither the login nor the screen: the form
// goes, and the pair is stored once the keyring answers.
TEST_F(LoginTest, TheScreenGoesOnWhileTheKeyringDoesNotAnswer) {
    pid_t daemon = keyringDaemon();
    ASSERT_GT(daemon, 1) << "run through with-keyring.sh, which names its daemon";
    EXPECT_EQ(stored().username, "");
    auto login = openLogin();
    ASSERT_TRUE(login);
    fill(*login, demo_seed::MemberName, MemberPassword);

    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    struct Resume {
        pid_t daemon;
        ~Resume() { ::kill(daemon, SIGCONT); }
    } resume{daemon};
    login->doLogin();
    ASSERT_TRUE(driver.runUntil([&] { return stack() == "LTNavigationController > StartScreen"; }, 20));
    EXPECT_TRUE(data().loggedIn());
    EXPECT_EQ(alerts(), "") << "nothing is known of the keyring yet";

    ::kill(daemon, SIGCONT);
    EXPECT_EQ(stored().username, demo_seed::MemberName);
    EXPECT_EQ(stored().password, MemberPassword);
    EXPECT_EQ(alerts(), "");
}

// A keyring that will not take the pair (its collection locked, and no one
// to answer the unlock prompt): the person is told, and the login stands.
TEST_F(LoginTest, ALoginTheKeyringCouldNotKeepIsToldToThePerson) {
    lockKeyring();
    auto login = openLogin();
    ASSERT_TRUE(login);
    fill(*login, demo_seed::MemberName, MemberPassword);
    ::unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    login->doLogin();
    settle();
    waitForKeychain();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the window says it, once";
    EXPECT_EQ(alerts(), "Login Not Saved: The keyring did not keep your user name and password, so you will be asked "
                        "for them again next time.\n");
    EXPECT_TRUE(data().loggedIn());
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
    EXPECT_TRUE(press("OK"));
}

// This forum's login, left by an earlier run in another of the person's
// keyrings, "Old Logins", which this run finds locked while the login
// keyring is unlocked. Saving the new login asks the keyring to unlock "Old
// Logins" with its own prompt, which the person answers as `answer` says.
class LoginBesideAnotherLockedKeyringTest : public LoginTest {
protected:
    void SetUp() override {
        const std::string forumID = std::to_string(DemoForumID);
        ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection(
            "Old Logins", Bundle::main().identifier(),
            {{KeychainCredentials::forumUserAccount(forumID), "old-member"},
             {KeychainCredentials::forumPasswordAccount(forumID), "old-password"}}));
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        ASSERT_NO_FATAL_FAILURE(person.start(answer, "other-password"));
        // Not LoginTest's own, which clears the old login before the test.
        AccountScreenFixture::SetUp();
        data().logoutPush();
        settle();
        data().setLoggedIn(true);
    }

    void logIn() {
        auto login = openLogin();
        ASSERT_TRUE(login);
        fill(*login, demo_seed::MemberName, MemberPassword);
        login->doLogin();
        settle();
        waitForKeychain();
    }

    std::string answer = "unlock";
    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
};

TEST_F(LoginBesideAnotherLockedKeyringTest, ThePersonUnlocksItAndTheLoginIsSaved) {
    logIn();
    EXPECT_EQ(alerts(), "");
    EXPECT_GE(person.promptsAnswered(), 1);
    EXPECT_EQ(stored().username, demo_seed::MemberName);
    EXPECT_EQ(stored().password, MemberPassword);
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
}

class LoginBesideAnotherKeyringLeftLockedTest : public LoginBesideAnotherLockedKeyringTest {
protected:
    void SetUp() override {
        answer = "refuse";
        LoginBesideAnotherLockedKeyringTest::SetUp();
    }
};

// "Unlock the keyring" alone would point at the login keyring, which is
// unlocked: the person hears which keyring keeps the login out of reach.
TEST_F(LoginBesideAnotherKeyringLeftLockedTest, ThePersonIsToldWhichKeyringToUnlock) {
    logIn();
    EXPECT_EQ(alerts(), "Login Not Saved: The keyring did not keep your user name and password, so you will be asked "
                        "for them again next time. Unlock the keyring \"Old Logins\" and log in again.\n");
    EXPECT_TRUE(driver.savePNG(test::picturePath("login-not-saved-other-keyring.png")));
    EXPECT_GE(person.promptsAnswered(), 1);
    EXPECT_TRUE(data().loggedIn());
    EXPECT_TRUE(press("OK"));

    // As the message says: logging in again asks again, and unlocked, the
    // keyring keeps the login.
    person.stop();
    ASSERT_NO_FATAL_FAILURE(person.start("unlock", "other-password"));
    logIn();
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(person.promptsAnswered(), 1);
    EXPECT_EQ(stored().username, demo_seed::MemberName);
    EXPECT_EQ(stored().password, MemberPassword);
}

class LoginWithoutKeyringTest : public LoginTest {
protected:
    void SetUp() override {
        // Before the keychain's first use, which decides where items live.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zd-no-bus", 1);
        LoginTest::SetUp();
    }
};

TEST_F(LoginWithoutKeyringTest, ThePersonHearsOnceThatPasswordsLiveInMemoryOnly) {
    for (int login = 1; login <= 2; ++login) {
        auto form = openLogin();
        ASSERT_TRUE(form);
        fill(*form, demo_seed::MemberName, MemberPassword);
        form->doLogin();
        settle();
        waitForKeychain();
        EXPECT_EQ(alerts(), login == 1 ? "No Keyring: No keyring is running, so passwords are kept in memory only "
                                         "and forgotten when the program ends.\n"
                                       : "")
            << "login " << login;
        if (login == 1) {
            EXPECT_TRUE(press("OK"));
        }
        EXPECT_EQ(stored().password, MemberPassword) << "kept for this run";
    }
}

} // namespace
} // namespace zd::test
