/*
 * Runs an application under the test driver and checks what it does around its views: life cycle
 * calls, URLs handed out, the keyboard and the views that replace it, the push token and the
 * status bar. Tests on the fixture share a delegate that records its calls and owns the window;
 * those that need a device profile, a manual clock or no delegate build their own driver. The
 * keyboard tests collect notifications in a list, which they clear before the step they examine,
 * so that positions in it refer to that step alone. Expected frames are worked out from a portrait
 * screen of 320 by 480.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/DisplayPass.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Records life cycle calls by name in the order they come and keeps each push token delivered, so
// repeated registrations can be compared.
class RecordingDelegate : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        events.push_back("didFinishLaunching");
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void applicationDidBecomeActive(UIApplication&) override { events.push_back("didBecomeActive"); }
    void applicationWillResignActive(UIApplication&) override { events.push_back("willResignActive"); }
    void applicationDidEnterBackground(UIApplication&) override { events.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication&) override { events.push_back("willEnterForeground"); }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& t) override {
        tokens.push_back(t);
    }

    std::vector<std::string> events;
    std::vector<Data> tokens;
    Ref<UIWindow> window;
};

// A view that takes text, as a text field does.
class Field : public UIView, public UIKeyInput {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool hasText() const override { return !text.empty(); }
    // Keeps the text of each call apart as well as the joined result, so a test can tell how
    // typing was split up.
    void insertText(const std::string& t) override { pieces.push_back(t), text += t; }
    void deleteBackward() override {
        // Takes off one byte, which is a whole character when the text ends in an ASCII letter, as
        // "héllo" does.
        if (!text.empty()) text.pop_back();
    }
    std::string text;
    std::vector<std::string> pieces;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Starting runs the launch, so the events already hold didFinishLaunching and didBecomeActive
    // when a test begins.
    void SetUp() override { driver.start(app); }
    UITestDriver driver;
    Ref<RecordingDelegate> app = make<RecordingDelegate>();
};

} // namespace

TEST_F(ApplicationTest, LifecycleCallsAndNotificationsComeInThePlatformsOrder) {
    std::vector<std::string> posted;
    // The handler picks notifications by the prefix of their name, so others posted meanwhile do
    // not disturb the expected order.
    auto token = NotificationCenter::defaultCenter().observe({}, [&](const Notification& n) {
        if (n.name.starts_with("UIApplication")) posted.push_back(n.name);
    });
    driver.enterBackground();
    driver.enterBackground(); // already there
    driver.enterForeground();
    // The second enterBackground leaves no trace: willResignActive and didEnterBackground appear
    // once each.
    EXPECT_EQ(app->events, (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willResignActive",
                                                     "didEnterBackground", "willEnterForeground", "didBecomeActive"}));
    // The observer was added after launch, so unlike the delegate's list this one starts with the
    // resignation.
    EXPECT_EQ(posted, (std::vector<std::string>{
                          UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
                          UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification}));
    EXPECT_EQ(driver.application()->applicationState(), UIApplicationStateActive);
}

TEST_F(ApplicationTest, OnlyTheSchemesHandedOutLeaveTheApplication) {
    std::vector<std::string> opened;
    // Accepts whatever it is given, so a false from openURL below comes from the application's own
    // check and not from here.
    driver.application()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        std::string url;
        bool opens;
    };
    // The scheme is matched whatever its case. A text that starts with something else, such as "-e
    // ", is refused even with a web address inside it, and so is one with a line break; spaces and
    // semicolons are let through.
    const Case cases[] = {
        {"http://example.com/a b?c=1;d", true},
        {"HTTPS://example.com/", true},
        {"mailto:someone@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"zd://home", false},
        {"-e http://example.com", false},
        {"http://example.com/\nsecond line", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(driver.application()->openURL(c.url), c.opens) << c.url;
    // The accepted URLs arrive as written, with the space and the capitals kept.
    const std::vector<std::string> expected{"http://example.com/a b?c=1;d", "HTTPS://example.com/",
                                            "mailto:someone@example.com"};
    EXPECT_EQ(opened, expected) << "each URL goes out whole, as one argument";
    EXPECT_EQ(driver.openedURLs(), expected);
}

TEST_F(ApplicationTest, TheKeyboardShowsForTextAndTypingReachesTheFirstResponder) {
    std::vector<Notification> notes;
    auto token = NotificationCenter::defaultCenter().observe({}, [&](const Notification& n) {
        if (n.name.starts_with("UIKeyboard")) notes.push_back(n);
    });
    auto field = make<Field>();
    field->setFrame(CGRectMake(10, 40, 300, 30));
    app->window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.runUntilIdle();
    // One announcement before the keyboard shows and one after, with nothing repeated.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(notes[1].name, UIKeyboardDidShowNotification);
    const Value& info = notes[0].userInfo;
    // Keys 216 high at the bottom of a screen 480 high start at 480 - 216 = 264.
    EXPECT_EQ(CGRectFromString(info[UIKeyboardFrameEndUserInfoKey].string()), CGRectMake(0, 264, 320, 216));
    EXPECT_EQ(CGRectFromString(info[UIKeyboardBoundsUserInfoKey].string()), CGRectMake(0, 0, 320, 216));
    // The centre starts half a keyboard below the screen, 480 + 108 = 588, and ends at 264 + 108 =
    // 372, so the keys rise by their full height.
    EXPECT_EQ(CGPointFromString(info[UIKeyboardCenterBeginUserInfoKey].string()), CGPointMake(160, 588));
    EXPECT_EQ(CGPointFromString(info[UIKeyboardCenterEndUserInfoKey].string()), CGPointMake(160, 372));
    EXPECT_TRUE(driver.application()->isKeyboardVisible());

    driver.typeText("héllo");
    driver.pressBackspace();
    EXPECT_EQ(field->text, "héll");
    // "é" takes two bytes in UTF-8 but has to arrive as one piece.
    EXPECT_EQ(field->pieces, (std::vector<std::string>{"h", "é", "l", "l", "o"})) << "one character at a time";

    // Makes the first two entries the ones for hiding.
    notes.clear();
    ASSERT_TRUE(field->resignFirstResponder());
    driver.runUntilIdle();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(notes[1].name, UIKeyboardDidHideNotification);
    EXPECT_FALSE(driver.application()->isKeyboardVisible());
    driver.typeText("x");
    EXPECT_EQ(field->text, "héll") << "without a first responder typing goes nowhere";
}

TEST_F(ApplicationTest, AnInputViewAndItsBarTakeTheKeyboardsPlace) {
    std::vector<Notification> notes;
    auto token = NotificationCenter::defaultCenter().observe({}, [&](const Notification& n) {
        if (n.name.starts_with("UIKeyboard")) notes.push_back(n);
    });
    // at() throws when the notification is missing, where plain indexing would read past the end
    // of the list.
    auto frameOf = [&](size_t i) { return CGRectFromString(notes.at(i).userInfo[UIKeyboardFrameEndUserInfoKey].string()); };
    // The first field uses the ordinary keys; the second brings its own picker and bar, so moving
    // between them swaps the whole panel.
    auto plain = make<UITextField>(CGRectMake(10, 40, 300, 30));
    auto dated = make<UITextField>(CGRectMake(10, 80, 300, 30));
    auto picker = make<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    picker->setDatePickerMode(UIDatePickerModeDate);
    auto bar = make<UIToolbar>(CGRectMake(0, 0, 320, 44));
    int donePressed = 0;
    bar->setItems({make<UIBarButtonItem>("Done", UIBarButtonItemStyleBordered, UIAction([&](Object*) { ++donePressed; }))});
    dated->setInputView(picker);
    dated->setInputAccessoryView(bar);
    app->window->addSubview(plain);
    app->window->addSubview(dated);

    ASSERT_TRUE(plain->becomeFirstResponder());
    driver.runUntilIdle();
    EXPECT_EQ(frameOf(0), CGRectMake(0, 264, 320, 216)) << "the keys alone";
    notes.clear();

    // From the keys to a taller input view: the keyboard shows again, its
    // frame covering the bar and the picker.
    ASSERT_TRUE(dated->becomeFirstResponder());
    driver.runUntilIdle();
    // Going straight from one field to the other announces the new panel; no hide comes before it.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, UIKeyboardWillShowNotification);
    // The picker's 216 and the bar's 44 make 260, so the top edge moves up to 480 - 260 = 220.
    EXPECT_EQ(frameOf(0), CGRectMake(0, 220, 320, 260));
    EXPECT_EQ(driver.application()->keyboardFrame(), CGRectMake(0, 220, 320, 260));
    // The bar lies on top, from 220 to 264 with its centre at 242; the picker fills the rest, from
    // 264 to 480 with its centre at 372.
    EXPECT_EQ(driver.screenCenter(*bar), CGPointMake(160, 242));
    EXPECT_EQ(driver.screenCenter(*picker), CGPointMake(160, 372));
    EXPECT_TRUE(CGRectIsEmpty(driver.application()->keyboardKeysFrame())) << "no keys under the picker";

    // Its views take touches there; the field stays first responder.
    EXPECT_TRUE(driver.tap("Done"));
    EXPECT_EQ(donePressed, 1);
    // The tap on the bar must not take the first responder away, or the panel would go down and
    // the typing below would reach nothing.
    EXPECT_TRUE(dated->isFirstResponder());
    driver.typeText("7");
    EXPECT_EQ(dated->text(), "7");

    // Turned, the views keep to the keyboard's place on the interface's
    // bottom edge.
    driver.rotate(UIInterfaceOrientationLandscapeRight);
    // The interface's bottom edge is then the screen's left one, so the picker spans 0 to 216
    // across the screen and its centre lies at 108.
    EXPECT_NEAR(driver.screenCenter(*picker).x, 108, 0.01) << "216 high, against the screen's left edge when turned right";

    notes.clear();
    ASSERT_TRUE(dated->resignFirstResponder());
    driver.runUntilIdle();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, UIKeyboardWillHideNotification);
    // The bounds are given in the interface's terms: in landscape the panel is 480 wide and 260
    // high, though on the portrait screen it lies on its side.
    EXPECT_EQ(CGRectFromString(notes[0].userInfo[UIKeyboardBoundsUserInfoKey].string()), CGRectMake(0, 0, 480, 260))
        << "the hide tells the size of what goes";
    // Once hidden, the picker and the bar are taken out of the window that showed them.
    EXPECT_FALSE(picker->window());
    EXPECT_FALSE(bar->window());
}

// An input view that may take any height (a date picker) takes the keys'
// own in each orientation, on a phone (lower in landscape, so that the
// field it edits can show above it) as on a tablet (taller keys, so that
// nothing of the screen shows beneath it); one made to a fixed height
// keeps it. The bar above adds its height either way, and a turn while it
// is up sizes it again.
TEST(InputView, AnInputViewOfAnyHeightTakesTheKeysHeightInEachOrientation) {
    struct Case {
        const char* name;
        UIDeviceProfile device;
        bool flexible;
        // The panel's expected height in each orientation, written as the height of the input view
        // plus 44 for the bar.
        CGFloat portrait, landscape;
    };
    const Case cases[] = {
        {"any height on a phone", UIDeviceProfile::phone(), true, 216 + 44, 160 + 44},
        {"fixed height on a phone", UIDeviceProfile::phone(), false, 216 + 44, 216 + 44},
        {"any height on a tablet", UIDeviceProfile::tablet(), true, 263 + 44, 350 + 44},
        {"fixed height on a tablet", UIDeviceProfile::tablet(), false, 216 + 44, 216 + 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is chosen when the driver is built, so each case starts a driver and an
        // application of its own.
        UITestDriver::Options options;
        options.profile = c.device;
        UITestDriver driver(options);
        auto app = make<RecordingDelegate>();
        driver.start(app);
        // The panel's height on the interface: the keyboard frame lies
        // against the screen's left edge when turned right.
        auto panel = [&] {
            // Window coordinates do not turn with the interface, so in landscape the panel's
            // height is the width of its frame.
            const CGRect frame = driver.application()->keyboardFrame();
            return UIInterfaceOrientationIsLandscape(driver.application()->statusBarOrientation()) ? frame.size.width
                                                                                                : frame.size.height;
        };
        auto field = make<UITextField>(CGRectMake(10, 40, 300, 30));
        auto picker = make<UIDatePicker>(CGRectMake(0, 0, 320, 216));
        // The flexible height is what lets the keyboard resize the picker; without it the picker
        // keeps the 216 it was made with.
        if (c.flexible) picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        field->setInputView(picker);
        field->setInputAccessoryView(make<UIToolbar>(CGRectMake(0, 0, 320, 44)));
        app->window->addSubview(field);

        ASSERT_TRUE(field->becomeFirstResponder());
        driver.runUntilIdle();
        EXPECT_EQ(panel(), c.portrait);
        // Taking the bar's 44 off the panel leaves the picker's share: 216 on a phone in portrait,
        // 160 in landscape when its height is flexible.
        EXPECT_EQ(picker->bounds().size.height, c.portrait - 44) << "the picker fills the panel below its bar";
        driver.rotate(UIInterfaceOrientationLandscapeRight);
        EXPECT_EQ(panel(), c.landscape) << "turned while up";
        EXPECT_EQ(picker->bounds().size.height, c.landscape - 44);
        // Put away while still in landscape, so that the next showing starts there and does not
        // come from a turn.
        ASSERT_TRUE(field->resignFirstResponder());
        driver.runUntilIdle();

        ASSERT_TRUE(field->becomeFirstResponder());
        driver.runUntilIdle();
        EXPECT_EQ(panel(), c.landscape) << "brought up in landscape";
        driver.rotate(UIInterfaceOrientationPortrait);
        // This time the panel came up in landscape, so the turn back has to give the portrait
        // height without an earlier portrait layout of the same showing to return to.
        EXPECT_EQ(panel(), c.portrait) << "turned back";
        EXPECT_EQ(picker->bounds().size.height, c.portrait - 44);
        ASSERT_TRUE(field->resignFirstResponder());
        driver.runUntilIdle();
    }
}

TEST_F(ApplicationTest, AnAlertOverTheKeysTakesTheirTouches) {
    auto field = make<Field>();
    field->setFrame(CGRectMake(10, 40, 300, 30));
    app->window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The line breaks make the message taller and push the button down into the area of the keys.
    auto alert = make<UIAlertView>("Error", "A message long enough to bring the button down.\n\n\n\n",
                                   Weak<UIAlertViewDelegate>(), "OK");
    alert->show();
    driver.runUntilIdle();
    Ref<UIView> ok = driver.findView("OK");
    ASSERT_TRUE(ok);
    // Without this overlap the press below would succeed whichever of the two took the touch, and
    // the test would show nothing.
    ASSERT_TRUE(CGRectContainsPoint(driver.application()->keyboardKeysFrame(), driver.screenCenter(*ok)))
        << "the button lies where the keys are";
    EXPECT_TRUE(driver.pressAlertButton("OK"));
    driver.runUntilIdle();
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    // Pressing the button must neither type into the field nor take its first responder status.
    EXPECT_TRUE(field->isFirstResponder()) << "the keyboard stays for the field under the alert";
}

// Turned while up, the keys take the interface's height for them and say so
// as when they come: a screen that made room for the portrait keys makes the
// room the landscape ones take, and back.
TEST_F(ApplicationTest, KeysTurnedWhileUpAreShownAgainAtTheirNewSize) {
    auto field = make<Field>();
    field->setFrame(CGRectMake(10, 40, 300, 30));
    app->window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.runUntilIdle();
    std::vector<Notification> notes;
    auto token = NotificationCenter::defaultCenter().observe({}, [&](const Notification& n) {
        if (n.name.starts_with("UIKeyboard")) notes.push_back(n);
    });
    // An orientation and the keyboard bounds to be announced after turning to it.
    struct Turn {
        UIInterfaceOrientation orientation;
        CGRect bounds;
    };
    // The keyboard stays up from one turn to the next, so the second starts from the landscape
    // size and has to grow back from 160 to 216.
    for (const Turn& turn : {Turn{UIInterfaceOrientationLandscapeLeft, CGRectMake(0, 0, 480, 160)},
                             Turn{UIInterfaceOrientationPortrait, CGRectMake(0, 0, 320, 216)}}) {
        SCOPED_TRACE(int(turn.orientation));
        notes.clear();
        driver.rotate(turn.orientation);
        // The loop is not run after the turn, so both notifications must have been posted by the
        // time rotate returns.
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].name, UIKeyboardWillShowNotification);
        EXPECT_EQ(notes[1].name, UIKeyboardDidShowNotification);
        // The width follows the interface too: 480 in landscape, 320 in portrait.
        EXPECT_EQ(CGRectFromString(notes[1].userInfo[UIKeyboardBoundsUserInfoKey].string()), turn.bounds);
        EXPECT_TRUE(field->isFirstResponder());
    }
}

// A screen placed in the window takes the application frame when the status
// bar hides or shows, as on a turn: one turned while the bar was hidden (an
// ad over it) comes back below the bar, not under it.
TEST_F(ApplicationTest, ScreensTakeTheApplicationFrameWhenTheStatusBarHidesOrShows) {
    // Agrees to every orientation, so that the turns below are carried out on this screen.
    class Screen : public UIViewController {
    public:
        bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
    };
    auto screen = make<Screen>();
    app->window->addSubview(screen->view());
    const Ref<UIApplication>& application = driver.application();
    // Measures the view afresh at each call, in window coordinates, where the bar's 20 points show
    // up as the origin.
    auto placed = [&] { return screen->view()->convertRectToView(screen->view()->bounds(), nullptr); };
    // Below a bar 20 high, 480 - 20 = 460 is left for the screen.
    EXPECT_EQ(placed(), CGRectMake(0, 20, 320, 460));
    application->setStatusBarHidden(true);
    EXPECT_EQ(placed(), CGRectMake(0, 0, 320, 480));
    // The turn there and back lays the screen out while the bar is hidden, so the full height is
    // the last one it was given before the bar returns.
    driver.rotate(UIInterfaceOrientationLandscapeLeft);
    driver.rotate(UIInterfaceOrientationPortrait);
    application->setStatusBarHidden(false);
    driver.runUntilIdle();
    EXPECT_EQ(placed(), CGRectMake(0, 20, 320, 460));
}

TEST_F(ApplicationTest, PushRegistrationGivesOneTokenPerInstallation) {
    // The process number keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("zendrel-ui-token-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same number may have left, since a token found there
    // would be taken for this installation's.
    std::filesystem::remove_all(folder);
    ::setenv("ZENDREL_DOCUMENTS_DIR", folder.c_str(), 1);
    auto types = UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound | UIRemoteNotificationTypeAlert;
    driver.application()->registerForRemoteNotificationTypes(types);
    EXPECT_TRUE(app->tokens.empty()) << "the answer comes on a later turn of the loop";
    driver.runUntilIdle();
    // A second registration is answered again, with the token the first one stored.
    driver.application()->registerForRemoteNotificationTypes(types);
    driver.runUntilIdle();
    ::unsetenv("ZENDREL_DOCUMENTS_DIR");
    // One delivery for each registration; the token is 32 bytes long and equal both times.
    ASSERT_EQ(app->tokens.size(), 2u);
    EXPECT_EQ(app->tokens[0].size(), 32u);
    EXPECT_EQ(app->tokens[0], app->tokens[1]);
    EXPECT_EQ(driver.application()->enabledRemoteNotificationTypes(), types);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "device-token").c_str(), &info), 0);
    // The mask drops the file type bits, and 0600 means that the owner alone may read and write
    // the token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove_all(folder);
}

TEST(StatusBar, FrameAndApplicationFrameFollowTheOrientation) {
    UITestDriver driver;
    const Ref<UIApplication>& app = driver.application();
    // Both frames are in the coordinates of the portrait screen, which do not turn: in landscape
    // the bar is a strip 20 wide and 480 high along one side, and the application gets the 300
    // beside it.
    struct Case {
        UIInterfaceOrientation orientation;
        CGRect bar, application;
    };
    const Case cases[] = {
        {UIInterfaceOrientationPortrait, {{0, 0}, {320, 20}}, {{0, 20}, {320, 460}}},
        {UIInterfaceOrientationPortraitUpsideDown, {{0, 460}, {320, 20}}, {{0, 0}, {320, 460}}},
        {UIInterfaceOrientationLandscapeRight, {{300, 0}, {20, 480}}, {{0, 0}, {300, 480}}},
        {UIInterfaceOrientationLandscapeLeft, {{0, 0}, {20, 480}}, {{20, 0}, {300, 480}}},
    };
    for (const Case& c : cases) {
        // Sets the orientation on the application directly, so the frames are checked without a
        // device turn or any window.
        app->setStatusBarOrientation(c.orientation);
        EXPECT_EQ(app->statusBarFrame(), c.bar) << c.orientation;
        EXPECT_EQ(UIScreen::mainScreen()->applicationFrame(), c.application) << c.orientation;
    }
    // The bar is still in landscape from the last case; hidden, it takes no room and the
    // application gets the whole screen.
    app->setStatusBarHidden(true);
    EXPECT_EQ(app->statusBarFrame(), CGRectZero);
    EXPECT_EQ(UIScreen::mainScreen()->applicationFrame(), UIScreen::mainScreen()->bounds());
}

// On a screen where nothing else happens the status bar's clock keeps up:
// each minute's turn draws a frame showing the new time, and nothing is
// drawn between turns. The wall clock and the loop's clock move together,
// both by hand.
TEST(StatusBar, TheClockIsRedrawnAtEachMinutesTurnAndOnlyThen) {
    // Half a minute past 20:08 in local time, so the first turn of the minute is 30 seconds away.
    std::tm start{};
    start.tm_year = 2011 - 1900;
    start.tm_mon = 5;
    start.tm_mday = 15;
    start.tm_hour = 20;
    start.tm_min = 8;
    start.tm_sec = 30;
    // A negative value has mktime work out itself whether summer time applies, which keeps the
    // hour at 20 in either case.
    start.tm_isdst = -1;
    Clock::setFixedNow(Date{static_cast<double>(std::mktime(&start))});
    std::vector<std::string> frames;
    // Called for each frame drawn; noting the clock's text at that moment gives both the number of
    // frames and what they showed.
    detail::setRenderHandler([&] { frames.push_back(UIApplication::statusBarTimeText()); });
    // The handler and the fixed time are global, so a destructor resets them even when an
    // assertion leaves the test early. Declared after frames, it takes the handler away before the
    // list that the handler refers to is destroyed.
    struct Restore {
        ~Restore() {
            detail::setRenderHandler(nullptr);
            Clock::setFixedNow(std::nullopt);
        }
    } restore;
    UITestDriver::Options options;
    // The loop's time then moves by advanceClock alone, so no real waiting can cause a frame.
    options.manualClock = true;
    UITestDriver driver(options);
    driver.start(make<RecordingDelegate>());
    EXPECT_EQ(UIApplication::statusBarTimeText(), "20:08");

    auto pass = [&](double seconds) {
        // The wall clock goes first: a redraw that falls due while the loop advances reads the
        // time and must find the new minute.
        Clock::advance(seconds);
        driver.advanceClock(seconds);
    };
    struct Step {
        double seconds;
        const char* drawn; // the frame the step draws; none between turns
    };
    // From 20:08:30 the steps lead to 20:08:59.5, 20:09:00.5, 20:09:59.5, 20:10:00.5, 20:10:30.5
    // and 20:11:00.5. Each turn is approached to within half a second and then passed by half a
    // second, so a frame drawn early or late falls into the wrong step.
    const Step steps[] = {{29.5, nullptr}, {1, "20:09"}, {59, nullptr}, {1, "20:10"}, {30, nullptr}, {30, "20:11"}};
    // Counted from 20:08:00 for the failure message, hence the 30 seconds at the start.
    double elapsed = 30;
    for (const Step& step : steps) {
        // Compares with the count before the step, so the frames drawn during launch do not
        // matter.
        const size_t before = frames.size();
        pass(step.seconds);
        elapsed += step.seconds;
        SCOPED_TRACE("at 20:08:00 + " + std::to_string(elapsed) + " s");
        if (!step.drawn) {
            EXPECT_EQ(frames.size(), before) << "nothing drawn between turns";
        } else {
            // Two frames at one turn would be as wrong as none.
            ASSERT_EQ(frames.size(), before + 1) << "one frame at the turn";
            EXPECT_EQ(frames.back(), step.drawn);
        }
    }
}
