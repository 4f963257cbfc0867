// The dialogs in the real web engine against the demo forum's stand-in,
// under the Xvfb that with-display.sh starts: signing in (Allow, Deny, the
// close button, Escape, a page that cannot load), the panel on a phone and a
// tablet, sign-in returns through opened addresses, and the feed dialog as
// the thread screen opens it, with a link tapped in it.
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "social/SNDialog.h"
#include "social/SocialNet.h"
#include "social/tests/support/SocialStandIn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <numbers>

namespace zd::test {
namespace {

// How long a wait may last before the test gives up: a safety net only, as
// every wait ends on its condition, and the web engine of a loaded machine
// can take many seconds over a page.
constexpr double Patience = 120;

// A loopback port nobody listens on (the engine refuses the lowest ports
// outright, so a failed connection needs an ordinary one).
int unusedPort() {
    // The address keeps port 0 from its zero initialisation, which asks the system to choose a
    // free port. getsockname then reads the chosen number back. The socket is closed without ever
    // listening, so a connection to that port finds nobody there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port comes back in network byte order and is turned round here, because the caller
    // writes it into an address as plain decimal text.
    return ntohs(address.sin_port);
}

// Turns each answer of the session into one word, kept in order of arrival. The tests compare the
// whole list or its size, so an answer given twice shows up as surely as a missing one. One
// recorder often hears several sign-ins, and its list then keeps growing.
class Recorder : public SocialNetSessionDelegate {
public:
    void snDidLogin() override { events.push_back("login"); }
    void snDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "failed"); }
    void snDidLogout() override { events.push_back("logout"); }
    std::vector<std::string> events;
};

// A screen that shares through the feed dialog, as the thread screen is:
// an object the class registry hands on, that listens as a dialog delegate.
class FeedListener : public Object, public SNDialogDelegate {
public:
    // A finished dialog is heard twice, first with the address and then without it. Both calls are
    // recorded, so the tests can hold the dialog to the pair and to its order: "complete ..." and
    // then "done".
    void dialogCompleteWithUrl(SNDialog&, const std::string& url) override { events.push_back("complete " + url); }
    void dialogDidComplete(SNDialog&) override { events.push_back("done"); }
    void dialogDidNotCompleteWithUrl(SNDialog&, const std::optional<std::string>& url) override {
        // An ending without an address is written "(close)", which keeps it apart from an address
        // that is merely empty.
        events.push_back("not complete " + url.value_or("(close)"));
    }
    void dialogDidNotComplete(SNDialog&) override { events.push_back("not done"); }
    void dialogDidFailWithError(SNDialog&, const Error& error) override {
        // Domain, code and the network's message go into one string, so a single comparison checks
        // all three, as in "failed socialNetErrDomain 190 Session expired".
        events.push_back("failed " + error.domain() + " " + std::to_string(error.code()) + " " +
                         error.userInfo()["error_msg"].stringValue());
    }
    std::vector<std::string> events;
};

// Hears the sign-in dialog directly, with no session between them, and so sees whether an expiry
// was passed at all.
class LoginRecorder : public SNLoginDialogDelegate {
public:
    void snDialogLogin(const std::string& token, const std::optional<Date>& expiry) override {
        // A missing expiry adds nothing, so "login t" (no date) differs from "login t 1060". The
        // cast drops the fraction of a second, which lets the expected text be written as a whole
        // number.
        events.push_back("login " + token + (expiry ? " " + std::to_string(static_cast<long long>(expiry->seconds)) : ""));
    }
    void snDialogNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "failed"); }
    std::vector<std::string> events;
};

// One demo forum serves the whole suite, while the driver, the window and the collected links
// belong to a single test. Each test calls start() itself before it touches any view, and TearDown
// undoes what start() set up outside the fixture.
class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pointer is set before the start is checked, so TearDownTestSuite can delete the
        // forum even when starting it failed. What start returns counts as true on failure, hence
        // ASSERT_FALSE.
        forum = new ProcessDemoForum("social-dialogs");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }

    // Called by the test and not from SetUp, so that a test can choose the device first, as the
    // tablet test does. The settings are pointed at the forum before any dialog can read them, and
    // the driver runs before the window asks for the main screen.
    void start(UITestDriver::Options options = {}) {
        pointSettingsAt(*forum);
        driver.emplace(std::move(options));
        driver->start(make<UIApplicationDelegate>());
        // A window to lay the panel over, as the navigator's would be.
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        driver->runUntilIdle();
        // The handler takes the place of the navigator and only collects addresses. It captures
        // this fixture, so it must be replaced before the fixture goes away.
        LTSetContentLinkHandler([this](const std::string& url) { links.push_back(url); });
    }
    // The order matters: the link handler goes first because it points into this fixture, and the
    // window is hidden and released while the driver still runs, so that work left over from
    // hiding it can finish. The null checks serve a test that ended before start() was done.
    void TearDown() override {
        LTSetContentLinkHandler({});
        if (window) window->setHidden(true);
        window = nullptr;
        if (driver) driver->runUntilIdle();
        driver.reset();
        // The settings are shared by the whole process, and a test may have changed dialogBaseURL.
        // Without this the next test would begin with that change.
        SNSettings::shared() = {};
    }

    // A dialog counts as shown while it stands in a window. A null reference is simply not shown,
    // so callers may ask about a session that has no sign-in dialog.
    bool shown(const Ref<SNDialog>& dialog) { return dialog && dialog->window() != nullptr; }

    // The page has loaded and said its title.
    bool loaded(const Ref<SNDialog>& dialog, const std::string& title) {
        // All three conditions are needed. The title alone can arrive while the page is still
        // loading, and a page that has stopped loading may be the wrong one. The hidden spinner
        // shows that the dialog itself has noticed the end of the load.
        return driver->runUntil(
            [&] { return !dialog->webView()->isLoading() && dialog->title() == title && dialog->spinner()->isHidden(); },
            Patience);
    }

    // Taps the page's element where the page lays it out, as a person would.
    void tap(const Ref<SNDialog>& dialog, const char* id) {
        // The element is scrolled into view before it is measured, since the rectangle is relative
        // to the visible part of the page and a tap outside it would miss. The answer is the
        // centre as text, such as "150 212.5".
        const std::string centre = test::scriptAnswer(*dialog->webView(),
            std::string("(function(){var e=document.getElementById('") + id +
            "');e.scrollIntoView();var r=e.getBoundingClientRect();return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
        double x = 0, y = 0;
        // An id that is not in the page makes the script fail, so its answer does not hold two
        // numbers. The test is marked as failed with that answer, and nothing is tapped at a
        // made-up place.
        if (std::sscanf(centre.c_str(), "%lf %lf", &x, &y) != 2) {
            ADD_FAILURE() << "no element " << id << ": " << centre;
            return;
        }
        // The page's coordinates are used as points of the web view, then converted to the
        // window's, which is where the driver taps.
        driver->tapAt(dialog->webView()->convertPointToView(CGPointMake(x, y), nullptr));
    }

    // The page goes to the address by its own script, as a redirect would.
    void navigate(const Ref<SNDialog>& dialog, const std::string& url) {
        // The address is placed between single quotes in the script, so it must contain neither a
        // single quote nor a backslash.
        test::scriptAnswer(*dialog->webView(), "window.location.href = '" + url + "';");
    }

    void savePNG(const std::string& name) {
        driver->runFor(0.6); // the page's picture is renewed twice a second
        EXPECT_TRUE(driver->savePNG(test::picturePath(name)));
    }

    // Static because the suite's set-up and tear-down are static and all the tests share the one
    // process.
    static inline ProcessDemoForum* forum = nullptr;
    // Optional so that start() can build it with the options of the test and TearDown can destroy
    // it at a set moment, after the window.
    std::optional<UITestDriver> driver;
    Ref<UIWindow> window;
    std::vector<std::string> links;
};

// One session signs in three times with the same listener: allowed, denied and closed. The events
// add up across the three, so each part waits for the list to reach its next size (1, 2, 3) and
// looks at the last entry.
TEST_F(DialogTest, SigningInOnAPhoneAllowDenyAndTheCloseButton) {
    start();
    auto session = make<SocialNet>("4242");
    auto listener = std::make_shared<Recorder>();

    session->authorize({"publish_stream", "offline_access"}, listener);
    Ref<SNDialog> dialog = session->loginDialog();
    ASSERT_TRUE(shown(dialog));
    EXPECT_TRUE(session->isWaitingForLogin());
    EXPECT_EQ(dialog->title(), "Connect to SocialNet") << "until the page says its own";
    // A phone's panel fills the application frame less 10 on each side.
    EXPECT_EQ(dialog->bounds(), CGRectMake(0, 0, 300, 440));
    // The panel of 300 x 440 with 10 on each side gives a frame of 320 x 460. That frame begins at
    // 20, below the status bar, so its middle is at 20 + 460 / 2 = 250, not at half the screen's
    // height.
    EXPECT_EQ(dialog->center(), CGPointMake(160, 250));
    // The backdrop covers the whole window, the strip behind the status bar included, and not just
    // the application frame in which the panel is centred.
    EXPECT_EQ(dialog->modalBackgroundView()->frame(), window->frame());
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
    savePNG("social-dialog-phone.png");

    // The forum outlives the single test and its list may hold earlier sign-ins, so the last entry
    // is the one that belongs to this dialog.
    const std::vector<Value> asked = socialRequests(*forum, "dialog/oauth");
    ASSERT_FALSE(asked.empty());
    const Value& fields = asked.back();
    EXPECT_EQ(fields["client_id"].stringValue(), "4242");
    EXPECT_EQ(fields["scope"].stringValue(), "publish_stream,offline_access");
    EXPECT_EQ(fields["type"].stringValue(), "user_agent");
    EXPECT_EQ(fields["redirect_uri"].stringValue(), "snconnect://success");
    EXPECT_EQ(fields["display"].stringValue(), "touch");
    EXPECT_EQ(fields["sdk"].stringValue(), "2");
    // A sign-in names the application by client_id alone and has no token yet to send. The feed
    // dialog, tested further down, does carry app_id and access_token.
    EXPECT_FALSE(fields.contains("app_id"));
    EXPECT_FALSE(fields.contains("access_token"));

    tap(dialog, "allow");
    // The tap only starts the page on its way. The answer comes back through the web engine later,
    // so the test runs the loop until the listener has heard something.
    ASSERT_TRUE(driver->runUntil([&] { return !listener->events.empty(); }, Patience));
    EXPECT_EQ(listener->events, std::vector<std::string>{"login"});
    EXPECT_TRUE(session->isSessionValid());
    ASSERT_TRUE(session->accessToken());
    EXPECT_TRUE(session->accessToken()->starts_with("sn-"));
    ASSERT_TRUE(session->expirationDate());
    // The clock runs freely in this test. The expiry was worked out when the answer arrived and is
    // compared with a slightly later now, so a minute of difference is allowed around the 3600
    // seconds.
    EXPECT_NEAR(session->expirationDate()->seconds, Clock::now().seconds + 3600, 60);
    EXPECT_FALSE(session->isWaitingForLogin());
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience)) << "the panel closes";
    EXPECT_FALSE(dialog->modalBackgroundView()->superview());
    // Kept so that the denied sign-in below can be shown to leave the earlier token untouched.
    const std::optional<std::string> token = session->accessToken();

    // Deny: the page returns an error instead of a token.
    session->authorize({}, listener);
    // The dialog is fetched again after every authorize, since the old reference still names the
    // panel that has just closed.
    dialog = session->loginDialog();
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
    // An empty list of permissions leaves the key out altogether; it is not sent as an empty
    // "scope".
    EXPECT_FALSE(socialRequests(*forum, "dialog/oauth").back().contains("scope")) << "no permissions asked";
    tap(dialog, "deny");
    ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() == 2; }, Patience));
    EXPECT_EQ(listener->events.back(), "cancelled");
    EXPECT_EQ(session->accessToken(), token) << "the session stays as it was";
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));

    // The close button.
    session->authorize({}, listener);
    dialog = session->loginDialog();
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
    ASSERT_TRUE(driver->tap(dialog->closeButton()));
    ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() == 3; }, Patience));
    EXPECT_EQ(listener->events.back(), "cancelled");
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));
    EXPECT_FALSE(session->isWaitingForLogin());
}

// Escape closes the sign-in as its close button does, wherever the keys
// were: nowhere, in a field of the screen beneath, in a field of the page,
// or nowhere again once that field gave them up.
TEST_F(DialogTest, EscapeClosesTheSignInAsTheCloseButtonDoesWhereverTheKeysAre) {
    // Every case goes the same way: the field beneath takes the keys, a sign-in opens and loads,
    // the case moves the keys, and Escape is pressed. Only the place of the keys differs, so a
    // failing case points at the view that kept Escape to itself.
    start();
    auto beneath = make<UITextField>(CGRectMake(20, 40, 280, 31));
    window->addSubview(beneath);
    auto session = make<SocialNet>("4242");
    auto listener = std::make_shared<Recorder>();
    // Pairs a label for the failure trace with the step that puts the keys in place. The step runs
    // once the page has loaded, because two of the cases add elements to that page.
    struct Case {
        const char* keys;
        std::function<void(const Ref<SNDialog>&)> place;
    };
    // Adds a field and a plain paragraph to the page, then taps the field. The paragraph is there
    // for the last case, which needs something to tap that takes no keys.
    auto pageField = [&](const Ref<SNDialog>& dialog) {
        test::scriptAnswer(*dialog->webView(),
            "document.body.insertAdjacentHTML('beforeend', '<input id=\"name\"><p id=\"plain\">Plain text</p>');");
        tap(dialog, "name");
        ASSERT_TRUE(driver->runUntil([&] { return dialog->webView()->isFirstResponder(); }, Patience))
            << "the page's field took the keys";
    };
    const Case cases[] = {
        {"nowhere", [](const Ref<SNDialog>&) {}},
        {"in a field beneath",
         [&](const Ref<SNDialog>&) {
             EXPECT_FALSE(beneath->isFirstResponder()) << "the dialog took the keys from the screen it covers";
         }},
        {"in a field of the page", pageField},
        {"given up by a field of the page",
         [&](const Ref<SNDialog>& dialog) {
             // Builds on the case before: the page's field takes the keys first, and the tap on
             // the paragraph makes it give them up. Waiting until the web view is no longer first
             // responder ensures that Escape is pressed in that state and not on the way to it.
             pageField(dialog);
             tap(dialog, "plain");
             ASSERT_TRUE(driver->runUntil([&] { return !dialog->webView()->isFirstResponder(); }, Patience));
             driver->runUntilIdle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("keys ") + c.keys);
        // The field takes the keys again for each case, so every dialog has to take them away from
        // a screen that really holds them.
        beneath->becomeFirstResponder();
        // The listener is shared by all the cases, so the count before the sign-in is the mark to
        // measure from. Exactly one more event is accepted below, which would catch an Escape that
        // is reported twice.
        const size_t heard = listener->events.size();
        session->authorize({}, listener);
        Ref<SNDialog> dialog = session->loginDialog();
        ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
        c.place(dialog);
        driver->pressKey(UIKey::Escape);
        ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() > heard; }, Patience));
        EXPECT_EQ(listener->events.back(), "cancelled");
        EXPECT_EQ(listener->events.size(), heard + 1);
        ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience)) << "the panel closes";
        EXPECT_FALSE(dialog->modalBackgroundView()->superview());
        EXPECT_FALSE(session->isWaitingForLogin());
    }
}

TEST_F(DialogTest, OnATabletThePanelTakesSixTenthsAndAPageThatCannotLoadEndsTheSignIn) {
    UITestDriver::Options options;
    options.profile = UIDeviceProfile::tablet();
    // The profile has to be given before the driver starts, because the window and the panel are
    // laid out from the screen it provides.
    start(options);
    auto session = make<SocialNet>("4242");
    auto listener = std::make_shared<Recorder>();
    session->authorize({}, listener);
    Ref<SNDialog> dialog = session->loginDialog();
    ASSERT_TRUE(shown(dialog));
    // 60 % of the 768 x 1004 application frame, less 20 each way.
    EXPECT_EQ(dialog->bounds(), CGRectMake(0, 0, 440, 582));
    // The frame is 768 x 1004 and begins at 20, so its middle is at 768 / 2 = 384 and 20 + 1004 /
    // 2 = 522. For the size, 0.6 x 768 = 460.8 counts as 460, less 20 is 440, and 0.6 x 1004 =
    // 602.4 gives 582.
    EXPECT_EQ(dialog->center(), CGPointMake(384, 522));
    EXPECT_EQ(dialog->titleLabel()->font()->pointSize(), 18);
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
    savePNG("social-dialog-tablet.png");

    // Turning the device lays the panel out for the new orientation, unless
    // the keyboard is up.
    driver->rotate(UIInterfaceOrientationLandscapeRight);
    // 60 % of the 748 x 1024 frame beside the status bar, less 20, swapped.
    EXPECT_EQ(dialog->bounds(), CGRectMake(0, 0, 594, 428));
    // The panel is turned by its transform while its bounds stay in its own upright terms. That is
    // why the longer side, 0.6 x 1024 = 614 less 20 = 594, is its width here, and 0.6 x 748 = 448
    // less 20 = 428 its height.
    EXPECT_EQ(dialog->transform(), CGAffineTransformMakeRotation(std::numbers::pi / 2));
    // The notification is posted by hand, so the panel believes in a keyboard without a field
    // having to be edited. The turn that follows must leave its size alone.
    NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification);
    driver->rotate(UIInterfaceOrientationPortrait);
    EXPECT_EQ(dialog->bounds(), CGRectMake(0, 0, 594, 428)) << "not while the keyboard is up";
    NotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification);
    // The next movement of the device finds the interface upright.
    UIDevice::currentDevice()->setOrientation(UIDeviceOrientationFaceUp);
    // Face up is no orientation of the interface, so the panel has to ask the interface how it
    // stands. That has been portrait since the turn the panel sat out, and the upright layout
    // returns.
    driver->runUntilIdle();
    EXPECT_EQ(dialog->bounds(), CGRectMake(0, 0, 440, 582));
    EXPECT_TRUE(CGAffineTransformIsIdentity(dialog->transform()));

    // Ends the first sign-in, which puts one event in the list. The failing sign-in below is then
    // the second.
    ASSERT_TRUE(driver->tap(dialog->closeButton()));
    ASSERT_TRUE(driver->runUntil([&] { return !listener->events.empty(); }, Patience));

    // Nothing listens where the dialog site is said to be.
    SNSettings::shared().dialogBaseURL = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/social";
    // The new address is in place before this call, so the dialog it opens is the one that meets
    // the refused connection.
    session->authorize({}, listener);
    dialog = session->loginDialog();
    ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() == 2; }, Patience));
    EXPECT_EQ(listener->events.back(), "failed") << "a failure, not a cancel";
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));
    EXPECT_FALSE(session->accessToken());
}

// Hands addresses straight to the session, as the system would when another application returns.
// The table fixes three things for each address: whether the session claims it, what the delegate
// hears, and what token and expiry are left behind.
TEST_F(DialogTest, ASignInReturnIsTakenOnlyWhileASignInWaits) {
    start();
    // With now held at 1000 the expiry can be compared exactly: "expires_in=60" must give 1060.
    Clock::setFixedNow(Date{1000});
    constexpr double Forever = SNLoginDialog::DistantFuture.seconds;
    // taken is the expected answer of handleOpenURL, and events what the delegate hears. An empty
    // token or expiry means that the session must have none afterwards.
    struct Case {
        const char* what;
        bool signingIn;
        std::string url;
        bool taken;
        std::vector<std::string> events;
        std::optional<std::string> token;
        std::optional<double> expiry;
    };
    // The first two rows show the choice of source. Once there is a "#", only the text after it is
    // read, so "f" and 60 win over "q" and 9; without one the query is read, and "q%2Bq" is
    // decoded to "q+q".
    const Case cases[] = {
        {"the fragment before the query", true, "sn4242://authorize?access_token=q&expires_in=9#access_token=f&expires_in=60",
         true, {"login"}, "f", 1060},
        {"the query without a fragment", true, "sn4242://authorize?access_token=q%2Bq&expires_in=5", true, {"login"},
         "q+q", 1005},
        {"expires_in 0 never expires", true, "sn4242://authorize#access_token=t&expires_in=0", true, {"login"}, "t", Forever},
        {"no expires_in never expires", true, "sn4242://authorize#access_token=t", true, {"login"}, "t", Forever},
        {"a parameter without =", true, "sn4242://authorize#access_token=t&stray&expires_in=5", true, {"login"}, "t", 1005},
        {"access denied is a cancel", true, "sn4242://authorize#error=access_denied", true, {"cancelled"}, {}, {}},
        {"nothing at all is a cancel", true, "sn4242://authorize", true, {"cancelled"}, {}, {}},
        {"an error code is a failure", true, "sn4242://authorize#error=access_denied&error_code=200", true, {"failed"}, {}, {}},
        {"another error is a failure", true, "sn4242://authorize#error=server_error", true, {"failed"}, {}, {}},
        {"a lifetime that is no number is no token", true, "sn4242://authorize#access_token=t&expires_in=abc", true,
         {"cancelled"}, {}, {}},
        {"only the exact key is the token", true, "sn4242://authorize#machine_access_token=m&expires_in=5", true,
         {"cancelled"}, {}, {}},
        {"a disabled service signs in again here", true, "sn4242://authorize#error=service_disabled_use_browser", true, {},
         {}, {}},
        {"another scheme", true, "https://example.org/authorize#access_token=t", false, {}, {}, {}},
        {"another application", true, "sn999://authorize#access_token=t", false, {}, {}, {}},
        {"no sign-in waiting", false, "sn4242://authorize#access_token=t&expires_in=0", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each row, so that a token from one row cannot satisfy the next.
        auto session = make<SocialNet>("4242");
        auto listener = std::make_shared<Recorder>();
        // The delegate is set even for the row that never signs in. If the session wrongly took
        // that address, the event would be recorded and the comparison would fail.
        session->setSessionDelegate(listener);
        if (c.signingIn) session->authorize({}, listener);
        // Null in the row without a sign-in. In the others it is the dialog that must close, or be
        // replaced, when the address is taken.
        Ref<SNDialog> first = session->loginDialog();

        EXPECT_EQ(session->handleOpenURL(c.url), c.taken);
        EXPECT_EQ(listener->events, c.events);
        EXPECT_EQ(session->accessToken(), c.token);
        if (c.expiry) {
            ASSERT_TRUE(session->expirationDate());
            EXPECT_EQ(session->expirationDate()->seconds, *c.expiry);
        } else {
            EXPECT_FALSE(session->expirationDate());
        }
        // An address that is taken but produces no event is the disabled service, where the
        // sign-in goes on. It is left out here and checked by its label just below.
        if (c.taken && !c.events.empty()) {
            EXPECT_FALSE(session->isWaitingForLogin());
            EXPECT_FALSE(shown(first)) << "the waiting dialog closes";
        }
        if (std::string(c.what).starts_with("a disabled")) {
            EXPECT_TRUE(session->isWaitingForLogin());
            EXPECT_NE(session->loginDialog(), first) << "a new sign-in dialog";
            EXPECT_TRUE(shown(session->loginDialog()));
        }
        // The list may name one dialog twice or hold a null, and shown() is asked before each
        // dismissal. Clearing them away keeps a panel of this row from lying over the next one.
        for (const Ref<SNDialog>& dialog : {Ref<SNDialog>(session->loginDialog()), first})
            if (shown(dialog)) dialog->dismiss(false);
        driver->runUntilIdle();
    }
    // The fixed time is static and would outlast this test. Others rely on a clock that runs.
    Clock::setFixedNow(std::nullopt);
}

// Calls dialogDidSucceed directly with each address, so no page has to load and only the reading
// of the address is tested. Each row gets its own dialog and listener, and must produce exactly
// one event.
TEST_F(DialogTest, TheSignInDialogReadsItsReturnWithExactKeys) {
    start();
    Clock::setFixedNow(Date{1000});
    // Cast in the same way as LoginRecorder casts the expiry, so that both sides print the same
    // digits.
    constexpr long long Forever = static_cast<long long>(SNLoginDialog::DistantFuture.seconds);
    struct Case {
        const char* url;
        std::string outcome;
    };
    // Zero and nothing differ here: "expires_in=0" passes on the far-off date, while a missing key
    // passes on no date. A value that is present but no number, even an empty one, costs the
    // token. The last row finds the lifetime in the query and the token in the fragment, since
    // each key is looked up in both.
    const Case cases[] = {
        {"snconnect://success#access_token=t&expires_in=60", "login t 1060"},
        {"snconnect://success#access_token=t&expires_in=0", "login t " + std::to_string(Forever)},
        {"snconnect://success#access_token=t", "login t"},
        {"snconnect://success#machine_access_token=A&access_token=B&expires_in=5", "login B 1005"},
        {"snconnect://success#token_expires_in=5&access_token=t", "login t"},
        {"snconnect://success#access_token=t&expires_in=abc", "cancelled"},
        {"snconnect://success#access_token=t&expires_in=", "cancelled"},
        {"snconnect://success#machine_access_token=A", "cancelled"},
        {"snconnect://success#access_token=", "cancelled"},
        {"snconnect://success?expires_in=60#access_token=t", "login t 1060"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto listener = std::make_shared<LoginRecorder>();
        auto dialog = make<SNLoginDialog>("http://127.0.0.1:9/dialog/oauth", Dictionary{}, listener);
        dialog->dialogDidSucceed(c.url);
        EXPECT_EQ(listener->events, std::vector<std::string>{c.outcome});
    }
    Clock::setFixedNow(std::nullopt);
}

// The same address ends two kinds of dialog. The session's listener hears only that the sign-in
// failed, while the delegate of a feed dialog receives the code and the message.
TEST_F(DialogTest, AnErrorCodeOnTheWayOutIsAFailureThatTheSessionHears) {
    start();
    auto session = make<SocialNet>("4242");
    auto listener = std::make_shared<Recorder>();
    session->authorize({}, listener);
    Ref<SNDialog> dialog = session->loginDialog();
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));
    // The network may end the address with a fragment of its own.
    navigate(dialog, "snconnect://cancel?error_code=190&error_msg=Session%20expired#_=_");
    ASSERT_TRUE(driver->runUntil([&] { return !listener->events.empty(); }, Patience)) << "the session waits for good";
    // The query is read before the fragment, so the "#_=_" at the end does not hide
    // error_code=190. Were it hidden, this would look like a plain cancel.
    EXPECT_EQ(listener->events, std::vector<std::string>{"failed"}) << "a failure, not a cancel";
    EXPECT_FALSE(session->isWaitingForLogin());
    EXPECT_FALSE(session->accessToken());
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));

    // Another dialog's delegate hears the network's code and message.
    SocialNet::registerClass();
    // Made as an Object because the registry hands the delegate on as one of its values, a
    // Ref<Object>.
    auto feed = make<FeedListener>();
    Dictionary params{{"client_id", "4242"}, {"link", "http://forum.example/showthread.php?p=5"}};
    Error error("", 0);
    ClassRegistry::shared().perform(session, "SocialNet", "dialog:andParams:andDelegate:",
                                    {Value("feed"), Value(params), Ref<Object>(feed)}, &error);
    // The dialog was opened through the registry, by name, so the session is asked for the one it
    // opened last.
    dialog = session->lastDialog();
    ASSERT_TRUE(loaded(dialog, "Publish to your wall"));
    navigate(dialog, "snconnect://cancel?error_code=190&error_msg=Session%20expired");
    ASSERT_TRUE(driver->runUntil([&] { return !feed->events.empty(); }, Patience));
    // The message was sent as "Session%20expired", so this also shows that it is decoded on its
    // way to the delegate.
    EXPECT_EQ(feed->events, std::vector<std::string>{"failed socialNetErrDomain 190 Session expired"});
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));
    EXPECT_EQ(listener->events.size(), 1u) << "the share is no sign-in";
}

// Six frames try by script to end the sign-in and a seventh by a tap. As nothing should happen,
// the test needs proof that each attempt was made: the frames report to the page, and the page
// changes its fragment, which the test can see from outside.
TEST_F(DialogTest, OnlyThePageItselfEndsASignInNeverAFrameInsideIt) {
    start();
    auto session = make<SocialNet>("4242");
    auto listener = std::make_shared<Recorder>();
    session->authorize({}, listener);
    Ref<SNDialog> dialog = session->loginDialog();
    ASSERT_TRUE(loaded(dialog, "Sign in to SocialNet"));

    // Frames of another origin and of the page's own try to end the sign-in
    // with a token of their own: by going there themselves, by sending the
    // top of the dialog there from their script, by a link of theirs aimed
    // at the top that their script clicks, and (the first frame, the page's
    // own) by such a link the person taps. Each tells the page once it has tried, and the
    // page marks its address when all the scripts have, and after the tap.
    test::scriptAnswer(*dialog->webView(), R"JS(
        var told = 'setTimeout(function () { parent.postMessage("tried", "*"); }, 300);';
        var token = function (name) { return 'snconnect://success#access_token=' + name + '&expires_in=0'; };
        // Told first: a refused way may throw.
        var itself = '<script>' + told + 'location.href = "' + token('framed') + '";</scr' + 'ipt>';
        var byScript = '<script>' + told + 'top.location.href = "' + token('scripted') + '";</scr' + 'ipt>';
        var byLink = '<a id="out" target="_top" href="' + token('linked') + '">out</a>' +
                     '<script>' + told + 'document.getElementById("out").click();</scr' + 'ipt>';
        var byTap = '<body style="margin:0"><a target="_top" onclick="' + told.replace(/"/g, '&quot;') + '" ' +
                    'href="' + token('tapped') + '" ' +
                    'style="display:block;width:200px;height:120px;background:#08f">tap</a></body>';
        var tried = 0;
        window.addEventListener('message', function () {
            if (++tried == 6) location.hash = 'ready';
            if (tried == 7) location.hash = 'tapped';
        });
        document.body.innerHTML = '';
        document.body.style.margin = '0';
        function add(html, own) {
            var frame = document.createElement('iframe');
            if (own) frame.srcdoc = html;
            else frame.src = 'data:text/html,' + encodeURIComponent(html);
            frame.style.cssText = 'display:block;border:0;width:200px;height:120px';
            document.body.appendChild(frame);
        }
        add(byTap, true);
        [itself, byScript, byLink].forEach(function (html) { add(html, true); add(html, false); });
    )JS");
    // Setting location.hash stays on the same page, so the frames survive it. The mark is read
    // from the web view's own request and needs no further script.
    auto marked = [&](const std::string& mark) {
        return driver->runUntil([&] { return dialog->webView()->request().url.fragment() == mark; }, Patience);
    };
    // Three kinds of frame, each in two origins, make the six reports that set "ready".
    ASSERT_TRUE(marked("ready")) << "the frames' scripts never tried";
    // The frame with the link to tap was added first, into a page without margins, and is 200 x
    // 120. The point (100, 60) is therefore its middle.
    driver->tapAt(dialog->webView()->convertPointToView(CGPointMake(100, 60), nullptr));
    ASSERT_TRUE(marked("tapped")) << "the tapped link never tried";
    EXPECT_TRUE(listener->events.empty()) << "a frame's token was taken";

    // The page's own way out.
    navigate(dialog, "snconnect://cancel");
    ASSERT_TRUE(driver->runUntil([&] { return !listener->events.empty(); }, Patience));
    // The whole list is compared, so a token that was taken late from a frame would still show, as
    // a "login" before the cancel.
    EXPECT_EQ(listener->events, std::vector<std::string>{"cancelled"}) << "a frame's token was taken";
    EXPECT_FALSE(session->accessToken());
}

TEST_F(DialogTest, TheFeedDialogSharesThePostWithTheTokenAndItsLinksLeaveThroughTheNavigator) {
    start();
    // Has to come before the call through the registry, which looks the class and the method up by
    // name.
    SocialNet::registerClass();
    auto session = make<SocialNet>("4242");
    // A token issued by the forum and an expiry in the future put the session in the state after a
    // sign-in, without going through the dialog for it.
    session->setAccessToken(issuedToken(*forum));
    session->setExpirationDate(Date{Clock::now().seconds + 3600});
    auto listener = make<FeedListener>();

    // The thread screen's way in: the registry, with the screen as delegate.
    Dictionary params{{"client_id", "4242"},
                      {"link", "http://forum.example/showthread.php?p=5#post5"},
                      {"name", "Steam <bending>"},
                      {"caption", "Posted by juniper"},
                      {"description", "Soak the strips<br/>overnight"},
                      {"picture", "http://forum.example/images/photo/3.png"}};
    // Code 0 stands for no error. The registry reports through this object, and the check after
    // the call stops the test early with the description.
    Error error("", 0);
    ClassRegistry::shared().perform(session, "SocialNet", "dialog:andParams:andDelegate:",
                                    {Value("feed"), Value(params), Ref<Object>(listener)}, &error);
    ASSERT_EQ(error.code(), 0) << error.description();
    Ref<SNDialog> dialog = session->lastDialog();
    ASSERT_TRUE(shown(dialog));
    ASSERT_TRUE(loaded(dialog, "Publish to your wall"));
    EXPECT_EQ(test::scriptAnswer(*dialog->webView(), "document.getElementById('name').textContent"),
              "Steam <bending>");
    EXPECT_EQ(test::scriptAnswer(*dialog->webView(), "document.getElementById('who').textContent"),
              "Posting as Demo Member");

    tap(dialog, "terms");
    // The link handler set in start() receives the address. Seeing it in links shows that the tap
    // was passed on.
    ASSERT_TRUE(driver->runUntil([&] { return !links.empty(); }, Patience));
    EXPECT_EQ(links, std::vector<std::string>{forum->baseURL() + "/pages/rules.html"});
    // A page that was wrongly opened in the panel would need a moment to appear, so the title is
    // checked only after a short run of the loop.
    driver->runFor(0.3);
    EXPECT_EQ(dialog->title(), "Publish to your wall") << "the link left the panel";

    tap(dialog, "share");
    // An ending counts as two events, the one with the address and the plain one, so the test
    // waits for both before comparing.
    ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() == 2; }, Patience));
    EXPECT_EQ(listener->events, (std::vector<std::string>{"complete snconnect://success?post_id=1", "done"}));
    ASSERT_TRUE(driver->runUntil([&] { return !shown(dialog); }, Patience));

    const std::vector<Value> posts = socialRequests(*forum, "dialog/feed");
    ASSERT_EQ(posts.size(), 1u);
    const Value& post = posts[0];
    for (const char* key : {"client_id", "link", "name", "caption", "description", "picture"})
        EXPECT_EQ(post[key].stringValue(), params[key].stringValue()) << key;
    // The parameters above hold only client_id. app_id is added on the way, with the number the
    // session was made with.
    EXPECT_EQ(post["app_id"].stringValue(), "4242");
    EXPECT_EQ(post["display"].stringValue(), "touch");
    EXPECT_EQ(post["sdk"].stringValue(), "2");
    EXPECT_EQ(post["redirect_uri"].stringValue(), "snconnect://success");
    // The forum's record shows "(removed)" where the token was, so this line tells only that one
    // was sent. The "(signed in)" field is checked beside it.
    EXPECT_EQ(post["access_token"].stringValue(), "(removed)");
    EXPECT_EQ(post["(signed in)"].stringValue(), "yes");

    // Cancel, from a second feed dialog.
    ClassRegistry::shared().perform(session, "SocialNet", "dialog:andParams:andDelegate:",
                                    {Value("feed"), Value(params), Ref<Object>(listener)}, &error);
    // The session now names the second dialog as its last; the first has closed.
    dialog = session->lastDialog();
    ASSERT_TRUE(loaded(dialog, "Publish to your wall"));
    tap(dialog, "cancel");
    // The share left two events and the cancel adds two, so entries 2 and 3 belong to this dialog.
    ASSERT_TRUE(driver->runUntil([&] { return listener->events.size() == 4; }, Patience));
    EXPECT_EQ(listener->events[2], "not complete snconnect://cancel");
    EXPECT_EQ(listener->events[3], "not done");
    // Still one record: neither opening the second dialog nor cancelling it counts as a share.
    EXPECT_EQ(socialRequests(*forum, "dialog/feed").size(), 1u);
}

} // namespace
} // namespace zd::test
