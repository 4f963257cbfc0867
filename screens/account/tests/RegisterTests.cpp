// Registration against the demo forum's sites: what each site asks for,
// the form's checks, the time zone sent, vBulletin's password digest and
// the new member's first login, both "Complete" texts, and a dropped
// connection that is not sent again by itself.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/account/RegisterRulesViewController.h"
#include "screens/account/RegisterTableViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/tests/support/AccountScreenFixture.h"

#include "platform/graphics/UIFont.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/detail/Wheel.h"

#include <cstdlib>
#include <ctime>

namespace zd::test {
namespace {

class RegisterTest : public AccountScreenFixture {
protected:
    Ref<RegisterTableViewController> openForm() {
        open("zd://registerTableView");
        settle();
        return top<RegisterTableViewController>();
    }

    static void fill(RegisterTableViewController& form, const std::string& name, const std::string& password,
                     const std::string& confirm, const std::string& email) {
        form.usernameField()->setText(name);
        form.passwordField()->setText(password);
        form.passwordConfirmField()->setText(confirm);
        form.emailField()->setText(email);
    }

    void agree(RegisterTableViewController& form) {
        if (!form.agreeSwitch()->isOn()) form.agreeSwitch()->setOn(true);
    }

    void send() {
        ASSERT_TRUE(tapBarButton("Register"));
        settle();
    }

    // The page has shown rules headed so and its load has ended. The page
    // loads twice, its own empty page and then the rules: between the two
    // loads the engine is idle on a page without them, so the wait is for
    // the rules, not for the engine to fall idle.
    static bool rulesShown(UIWebView& web, const std::string& heading) {
        return !web.isLoading() &&
               test::scriptAnswer(web, "document.readyState + ' ' + (document.querySelector('h2') || {}).textContent") ==
                   "complete " + heading;
    }

    // Logs in with the login form, as the new member would.
    bool logsIn(const std::string& name, const std::string& password) {
        open("zd://loginView");
        auto login = top<LoginViewController>();
        if (!login) return false;
        login->usernameField()->setText(name);
        login->passwordField()->setText(password);
        login->doLogin();
        settle();
        return data().loggedIn();
    }
};

// The forum's own site (vBulletin, confirms e-mail addresses).
TEST_F(RegisterTest, TheFormIsCheckedInOrderBeforeAnythingIsSent) {
    auto form = openForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->birthdayField()) << "vBulletin asks for a birthday";
    struct Case {
        const char *name, *password, *confirm, *email, *birthday;
        bool agree;
        const char* message;
    } cases[] = {
        {"  \t", "pw", "pw", "a@b.org", "01/01/1990", true, "You must enter a value for the User Name field."},
        {"newbie", "   ", "pw", "a@b.org", "01/01/1990", true, "You must enter a value for the Password field."},
        {"newbie", "pw", "\n", "a@b.org", "01/01/1990", true, "You must enter a value for the Confirm Password field."},
        {"newbie", "pw", "pw", " ", "01/01/1990", true, "You must enter a value for the Email Address field."},
        {"newbie", "pw", "pw2", "a@b.org", "01/01/1990", true, "The passwords entered must match."},
        {"newbie", "pw", "pw", "a@b.org", "", true, "You must enter a value for the Birthday field."},
        {"newbie", "pw", "pw", "a@b.org", "01/01/1990", false, "You must agree to the forum's rules and regulations."},
    };
    for (const Case& c : cases) {
        fill(*form, c.name, c.password, c.confirm, c.email);
        form->birthdayField()->setText(c.birthday);
        form->agreeSwitch()->setOn(c.agree);
        send();
        EXPECT_EQ(alerts(), std::string("Error: ") + c.message + "\n") << c.message;
        press("OK");
        EXPECT_EQ(form->usernameField()->text(), c.name) << "the form keeps what was typed";
    }
    EXPECT_FALSE(logsIn("newbie", "pw")) << "no member was made";
}

TEST_F(RegisterTest, TheTimeZoneIsSentInWholeHoursTowardZero) {
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    struct Case {
        const char* tz;
        int hours;
    } cases[] = {{"NST3:30", -3}, {"NPT-5:45", 5}, {"UTC0", 0}, {"AAA-14", 14}};
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        EXPECT_EQ(RegisterTableViewController::timeZoneHours(), c.hours) << c.tz;
        EXPECT_EQ(RegisterTableViewController::timeZoneName(), c.tz);
    }
    if (saved) ::setenv("TZ", previous.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(RegisterTest, ANewMemberWhoMustConfirmIsToldSoAndTheFormCloses) {
    auto form = openForm();
    fill(*form, "confirming", "pw-1234", "pw-1234", "confirming@example.org");
    form->birthdayField()->setText("03/04/1985");
    agree(*form);
    send();
    EXPECT_EQ(alerts(),
              "Complete: Thank you for registering with the forum.  An Email has been dispatched with instructions on "
              "how to activate your account.\n");
    press("OK");
    EXPECT_EQ(stack(), "LTNavigationController > StartScreen");
}

TEST_F(RegisterTest, ARefusalKeepsTheFilledForm) {
    auto form = openForm();
    fill(*form, demo_seed::MemberName, "pw-1234", "pw-1234", "again@example.org");
    form->birthdayField()->setText("03/04/1985");
    agree(*form);
    send();
    EXPECT_EQ(alerts(), "Error: That user name is already in use. Please choose another one.\n");
    press("OK");
    EXPECT_EQ(stack(), "LTNavigationController > RegisterTableViewController");
    EXPECT_EQ(form->emailField()->text(), "again@example.org");
}

TEST_F(RegisterTest, ADroppedConnectionIsNotSentAgainUntilThePersonRetries) {
    auto form = openForm();
    fill(*form, "patient", "pw-1234", "pw-1234", "patient@example.org");
    form->birthdayField()->setText("03/04/1985");
    agree(*form);
    // One drop: had anyone sent the registration again by itself, that try
    // would have made the account and "Complete" would show.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1});
    send();
    EXPECT_EQ(alerts().rfind("Error: Connection error: ", 0), 0u) << alerts();
    EXPECT_EQ(form->usernameField()->text(), "patient");
    ASSERT_TRUE(press("Retry"));
    settle();
    EXPECT_EQ(alerts().rfind("Complete: ", 0), 0u) << alerts();
    press("OK");
}

TEST_F(RegisterTest, TheRulesOpenFromTheForm) {
    auto form = openForm();
    Ref<UITableViewCell> link = form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
    ASSERT_TRUE(link);
    ASSERT_TRUE(driver.tap(link));
    settle();
    auto rules = top<RegisterRulesViewController>();
    ASSERT_TRUE(rules);
    EXPECT_NE(rules->rules().find("Rules of " + std::string(demo_seed::ForumName)), std::string::npos);
    ASSERT_TRUE(driver.runUntil([&] { return rulesShown(*rules->webView(), "Rules of " + std::string(demo_seed::ForumName)); }));
    EXPECT_EQ(test::scriptAnswer(*rules->webView(), "document.baseURI"), forum->baseURL() + "/");
    EXPECT_TRUE(driver.savePNG(test::picturePath("register-rules.png")));
}

// The agreement row reads like the rows above it, and its caption keeps
// clear of its switch.
TEST_F(RegisterTest, TheAgreementCaptionMatchesTheOtherRowsAndKeepsClearOfItsSwitch) {
    auto form = openForm();
    ASSERT_TRUE(form);
    const Ref<UITableView>& table = form->tableView();
    NSIndexPath rulesRow = NSIndexPath::indexPathForRow(0, 1), agreeRow = NSIndexPath::indexPathForRow(1, 1);
    table->scrollToRowAtIndexPath(agreeRow, UITableViewScrollPositionBottom, false);
    driver.runUntilIdle();
    Ref<UITableViewCell> rules = table->cellForRowAtIndexPath(rulesRow);
    Ref<UITableViewCell> agree = table->cellForRowAtIndexPath(agreeRow);
    ASSERT_TRUE(rules && agree);
    EXPECT_TRUE(driver.savePNG(test::picturePath("register-agreement.png")));

    const Ref<UILabel>& caption = agree->textLabel();
    EXPECT_EQ(caption->text(), "Agree To The Rules");
    EXPECT_EQ(caption->font()->pointSize(), rules->textLabel()->font()->pointSize());
    EXPECT_EQ(caption->font()->isBold(), rules->textLabel()->font()->isBold());

    const Ref<UISwitch>& toggle = form->agreeSwitch();
    CGRect text = caption->convertRectToView(caption->textRectForBounds(caption->bounds(), 1), nullptr);
    CGRect knob = toggle->convertRectToView(toggle->bounds(), nullptr);
    EXPECT_GE(CGRectGetMinX(knob) - CGRectGetMaxX(text), 8) << "caption " << CGRectGetMaxX(text) << ", switch from "
                                                            << CGRectGetMinX(knob);
}

// The rules are the forum's HTML: its scripts do not run, so they neither
// mark the page nor send it to another of the forum's pages.
TEST_F(RegisterTest, TheRulesRunNoScriptAndStayPut) {
    open("zd://registerRulesView");
    auto rules = top<RegisterRulesViewController>();
    ASSERT_TRUE(rules);
    rules->setRules("<h2>House rules</h2><script>window.ran = 1; location.href = '" + forum->baseURL() +
                    "/pages/welcome.html';</script><img src='/none.png' onerror='window.ran = 2'>");
    const Ref<UIWebView>& web = rules->webView();
    ASSERT_TRUE(driver.runUntil([&] { return rulesShown(*web, "House rules"); }));
    EXPECT_EQ(test::scriptAnswer(*web, "typeof window.ran"), "undefined");
    EXPECT_EQ(web->request().url.absoluteString(), forum->baseURL() + "/");
}

// The rules come from the forum's reply only: an address that carries its
// own shows nothing of them.
TEST_F(RegisterTest, TheRulesPageTakesNoHTMLFromItsAddress) {
    open("zd://registerRulesView?rules=%3Ch2%3EPlanted%3C%2Fh2%3E%3Cinput%20type%3Dpassword%3E");
    auto rules = top<RegisterRulesViewController>();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->rules(), "");
    ASSERT_TRUE(driver.runUntil([&] { return !rules->webView()->isLoading(); }, 20));
    EXPECT_EQ(test::scriptAnswer(*rules->webView(), "document.body.innerHTML"), "");
}

// A phpBB site asks for no birthday and lets new members in at once.
class PhpBBRegisterTest : public RegisterTest {
protected:
    void SetUp() override {
        siteKey = "lathe-and-loom";
        siteEngine = "phpbb30";
        RegisterTest::SetUp();
    }
};

TEST_F(PhpBBRegisterTest, FourFieldsAndTheMemberMayLogInAtOnce) {
    auto form = openForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->birthdayField());
    EXPECT_EQ(form->tableView()->numberOfRowsInSection(0), 4);
    fill(*form, "turner", "spindle-7", "spindle-7", "turner@example.org");
    agree(*form);
    send();
    EXPECT_EQ(alerts(), "Complete: Thank you for registering with the forum - you can now log into your account.\n");
    press("OK");
    EXPECT_TRUE(logsIn("turner", "spindle-7"));
}

// An older vBulletin site: a birthday from the date picker, the password
// sent as its digest, and the new member's login checked against it.
class VBulletinRegisterTest : public RegisterTest {
protected:
    void SetUp() override {
        siteKey = "signal-path";
        siteEngine = "vb36";
        RegisterTest::SetUp();
    }
};

TEST_F(VBulletinRegisterTest, TheBirthdayComesFromThePickerAndTheDigestLetsTheMemberIn) {
    auto form = openForm();
    ASSERT_TRUE(form && form->birthdayField());
    fill(*form, "listener", "Tube-Amp-9", "Tube-Amp-9", "listener@example.org");
    agree(*form);

    ASSERT_TRUE(driver.tap(form->birthdayField()));
    driver.runUntilIdle();
    ASSERT_TRUE(form->birthdayField()->isFirstResponder());
    ASSERT_TRUE(form->birthdayPicker()->window()) << "the picker is where the keyboard would be";
    std::tm day{};
    day.tm_year = 1984 - 1900;
    day.tm_mon = 6;
    day.tm_mday = 9;
    day.tm_hour = 12;
    form->birthdayPicker()->setDate(Date{static_cast<double>(std::mktime(&day))});
    form->birthdayPicker()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(form->birthdayField()->text(), "07/09/1984");
    EXPECT_TRUE(driver.savePNG(test::picturePath("register-birthday.png")));
    ASSERT_TRUE(tapBarButton("Done"));
    EXPECT_FALSE(form->birthdayField()->isFirstResponder());

    send();
    EXPECT_EQ(alerts(), "Complete: Thank you for registering with the forum - you can now log into your account.\n");
    press("OK");
    // The site takes only 32 upper-case hex digits, and checks the login by
    // the digest of the typed password.
    EXPECT_TRUE(logsIn("listener", "Tube-Amp-9"));
}

// The birthday's wheels, where the keyboard would be, turn a row for each
// row's height of a drag and a row for each notch of the mouse wheel.
TEST_F(VBulletinRegisterTest, TheBirthdayWheelsTurnARowPerRowDraggedOrNotchTurned) {
    auto form = openForm();
    ASSERT_TRUE(form && form->birthdayField());
    ASSERT_TRUE(driver.tap(form->birthdayField()));
    driver.runUntilIdle();
    const Ref<UIDatePicker> picker = form->birthdayPicker();
    ASSERT_TRUE(picker && picker->window());
    std::tm day{};
    day.tm_year = 1984 - 1900;
    day.tm_mon = 6;
    day.tm_mday = 9;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    picker->setDate(Date{static_cast<double>(std::mktime(&day))});
    driver.runUntilIdle();
    auto year = [&] {
        std::time_t t = std::time_t(picker->date().seconds);
        std::tm shown{};
        localtime_r(&t, &shown);
        return shown.tm_year + 1900;
    };
    const CGFloat row = picker->pickerView()->rowSizeForComponent(2).height;
    const CGPoint wheel = driver.screenCenter(*picker->pickerView()->subviews()[2]);
    struct Case {
        const char* what;
        CGFloat drag;   // points up the screen; 0: the mouse wheel
        CGFloat notches;
        int years;
    };
    const Case cases[] = {
        {"a row's height up", row, 0, 1},
        {"three rows' height down", -3 * row, 0, -3},
        {"a notch towards the person", 0, -1, 1},
        {"two notches away", 0, 2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = year();
        if (c.drag != 0) driver.drag(wheel, CGPointMake(wheel.x, wheel.y - c.drag), 10, 0.3);
        else detail::turnWheel(wheel, c.notches);
        driver.runUntilIdle();
        EXPECT_EQ(year() - before, c.years);
        EXPECT_EQ(form->birthdayField()->text().substr(6), std::to_string(year())) << "the field shows the date";
    }
}

// A birthday lies in the past: the year wheel ends at this year and goes
// back past 1970; turned to the last day of this year, the wheels come back
// to today.
TEST_F(VBulletinRegisterTest, TheBirthdayWheelOffersNoYearStillToCome) {
    auto form = openForm();
    ASSERT_TRUE(form && form->birthdayField());
    ASSERT_TRUE(driver.tap(form->birthdayField()));
    driver.runUntilIdle();
    const Ref<UIDatePicker> picker = form->birthdayPicker();
    ASSERT_TRUE(picker && picker->window());
    UIPickerView& wheels = *picker->pickerView();
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const long rows = wheels.numberOfRowsInComponent(2);
    ASSERT_GT(rows, 0);
    EXPECT_EQ(wheels.delegate().lock()->pickerViewTitleForRowForComponent(wheels, rows - 1, 2),
              std::to_string(today.tm_year + 1900))
        << "the last year offered is this one";
    EXPECT_EQ(wheels.delegate().lock()->pickerViewTitleForRowForComponent(wheels, 0, 2), "1900")
        << "people born before 1970 can give their birthday";

    wheels.selectRowInComponent(11, 0, false);
    wheels.selectRowInComponent(30, 1, false);
    wheels.selectRowInComponent(rows - 1, 2, false);
    wheels.delegate().lock()->pickerViewDidSelectRowInComponent(wheels, rows - 1, 2);
    driver.runUntilIdle();
    const std::time_t chosen = std::time_t(picker->date().seconds);
    EXPECT_LE(chosen, std::time(nullptr)) << "a day still to come is never chosen";
    std::tm shown{};
    localtime_r(&chosen, &shown);
    EXPECT_EQ(shown.tm_year, today.tm_year);
    EXPECT_EQ(wheels.selectedRowInComponent(0), today.tm_mon) << "the month wheel turned back to this month";
    EXPECT_EQ(wheels.selectedRowInComponent(1), today.tm_mday - 1);
}

// With the wheels up, the keyboard types nothing into the birthday: a day
// still to come typed there is neither shown nor sent, a chosen day stays
// whole under typing and Backspace, and the clear button empties the field.
TEST_F(VBulletinRegisterTest, ABirthdayTypedOnTheKeyboardIsNotTaken) {
    auto form = openForm();
    ASSERT_TRUE(form && form->birthdayField());
    fill(*form, "typist", "Key-Caps-4", "Key-Caps-4", "typist@example.org");
    agree(*form);
    const Ref<UITextField>& birthday = form->birthdayField();
    ASSERT_TRUE(driver.tap(birthday));
    driver.runUntilIdle();
    ASSERT_TRUE(birthday->isFirstResponder());
    ASSERT_TRUE(form->birthdayPicker()->window());

    driver.typeText("12/31/2099");
    EXPECT_EQ(birthday->text(), "");
    send();
    EXPECT_EQ(alerts(), "Error: You must enter a value for the Birthday field.\n") << "nothing was taken to send";
    press("OK");

    ASSERT_TRUE(driver.tap(birthday));
    driver.runUntilIdle();
    std::tm day{};
    day.tm_year = 1984 - 1900;
    day.tm_mon = 6;
    day.tm_mday = 9;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    form->birthdayPicker()->setDate(Date{static_cast<double>(std::mktime(&day))});
    form->birthdayPicker()->sendActionsForControlEvents(UIControlEventValueChanged);
    ASSERT_EQ(birthday->text(), "07/09/1984");
    driver.typeText("9");
    driver.pressBackspace();
    EXPECT_EQ(birthday->text(), "07/09/1984");
    birthday->clear();
    EXPECT_EQ(birthday->text(), "") << "the clear button still empties it";
}

// On a tablet the wheels take the keys' place at the keys' height, taller
// than a phone's and taller again in landscape: nothing of the form or the
// tab bar shows beneath them. They keep a phone's widths, centred.
class TabletRegisterTest : public VBulletinRegisterTest {
protected:
    void SetUp() override {
        UIDevice::setProfile(UIDeviceProfile::tablet());
        VBulletinRegisterTest::SetUp();
    }
};

TEST_F(TabletRegisterTest, TheBirthdayWheelsFillTheKeysPlace) {
    auto form = openForm();
    ASSERT_TRUE(form && form->birthdayField());
    ASSERT_TRUE(driver.tap(form->birthdayField()));
    driver.runUntilIdle();
    const Ref<UIDatePicker>& picker = form->birthdayPicker();
    ASSERT_TRUE(picker && picker->window());
    struct Turn {
        const char* name;
        UIInterfaceOrientation orientation;
        CGFloat keys;
    };
    for (const Turn& turn : {Turn{"portrait", UIInterfaceOrientationPortrait, 263},
                             Turn{"landscape", UIInterfaceOrientationLandscapeRight, 350}}) {
        SCOPED_TRACE(turn.name);
        driver.rotate(turn.orientation);
        driver.runUntilIdle();
        EXPECT_EQ(picker->bounds().size.height, turn.keys);
        // On the screen: the picker reaches the keyboard's edge at the
        // interface's bottom (the screen's left edge when turned right).
        const CGRect keyboard = driver.application()->keyboardFrame();
        const CGPoint middle = driver.screenCenter(*picker);
        const CGFloat half = turn.keys / 2;
        if (turn.orientation == UIInterfaceOrientationPortrait)
            EXPECT_NEAR(middle.y + half, CGRectGetMaxY(keyboard), 0.01);
        else
            EXPECT_NEAR(middle.x - half, CGRectGetMinX(keyboard), 0.01);
        // The wheels as wide as a phone's, centred: the day's two digits
        // do not span the screen.
        const auto& wheels = picker->pickerView()->subviews();
        ASSERT_EQ(wheels.size(), 3u);
        EXPECT_EQ(wheels[1]->frame().size.width, 88);
        EXPECT_NEAR(wheels[0]->frame().origin.x, picker->bounds().size.width - CGRectGetMaxX(wheels[2]->frame()), 1);
        EXPECT_TRUE(driver.savePNG(test::picturePath(std::string("register-birthday-tablet-") + turn.name + ".png")));
    }
}

} // namespace
} // namespace zd::test
