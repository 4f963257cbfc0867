// The login sheet driven as a person would: one sheet for every request
// waiting on the same server and realm, a queue of sheets for other
// servers, and the footer that says whether the password travels in clear.
#include "net/NKAuthenticationDialog.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
};

Handler basicArea(std::string realm) {
    return [realm](const RecordedRequest& r) {
        if (r.headers.value("Authorization") == "Basic dGltb246cHVtYmFh") return Reply::text("in"); // timon:pumbaa
        Reply reply = Reply::text("no");
        reply.status = 401;
        reply.headers.add("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
        return reply;
    };
}

class AuthenticationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        NKHTTPRequest::clearSession();
        driver.start(app);
        NKAuthenticationDialog::install();
    }
    void TearDown() override {
        // A sheet left up by a failed test would hold the next one's requests.
        while (auto dialog = NKAuthenticationDialog::currentDialog()) {
            dialog->cancelAuthenticationFromDialog(nullptr);
            if (!driver.runUntil([&] { return NKAuthenticationDialog::currentDialog() != dialog; })) break;
        }
        NKHTTPRequest::setAuthenticationDialogPresenter(nullptr);
    }

    Ref<NKHTTPRequest> start(const TestHTTPServer& server, const char* path) {
        auto request = requestFor(server, path);
        request->setShouldPresentAuthenticationDialog(true);
        auto delegate = make<RecordingDelegate>();
        delegates.push_back(delegate);
        request->setDelegate(delegate);
        request->startAsynchronous();
        return request;
    }

    void login(const std::string& user, const std::string& password) {
        Ref<NKAuthenticationDialog> dialog = NKAuthenticationDialog::currentDialog();
        ASSERT_TRUE(dialog);
        driver.runUntilIdle();
        ASSERT_TRUE(dialog->usernameField());
        ASSERT_TRUE(dialog->passwordField());
        dialog->usernameField()->setText(user);
        dialog->passwordField()->setText(password);
        ASSERT_TRUE(driver.tap("Login"));
    }

    Ref<App> app = make<App>();
    UITestDriver driver;
    std::vector<Ref<RecordingDelegate>> delegates;
};

} // namespace

TEST_F(AuthenticationDialogTest, OneAnswerServesEveryRequestForTheSameServerAndRealm) {
    TestHTTPServer server, other;
    server.route("/a", basicArea("forum"));
    server.route("/b", basicArea("forum"));
    other.route("/c", basicArea("elsewhere"));

    auto first = start(server, "/a");
    ASSERT_TRUE(driver.runUntil([] { return NKAuthenticationDialog::currentDialog() != nullptr; }));
    auto second = start(server, "/b");
    auto third = start(other, "/c");
    ASSERT_TRUE(driver.runUntil([] { return NKAuthenticationDialog::waitingRequests().size() == 2; }));
    EXPECT_EQ(NKAuthenticationDialog::currentDialog()->request(), first);
    EXPECT_EQ(NKAuthenticationDialog::currentDialog()->type(), NKAuthenticationDialog::Server);

    login("timon", "pumbaa");
    // complete() holds already while a request waits for its answer: the
    // delegates say when each has really ended.
    ASSERT_TRUE(driver.runUntil([&] { return delegates[0]->done() && delegates[1]->done(); }, 10));
    EXPECT_FALSE(first->error());
    EXPECT_FALSE(second->error());
    EXPECT_EQ(bodyOf(*second), "in");

    // The other server's request gets a sheet of its own once the first has gone.
    ASSERT_TRUE(driver.runUntil([&] {
        auto dialog = NKAuthenticationDialog::currentDialog();
        return dialog && dialog->request() == third;
    }));
    ASSERT_TRUE(driver.tap("Cancel"));
    ASSERT_TRUE(driver.runUntil([&] { return delegates[2]->done(); }));
    ASSERT_TRUE(third->error());
    EXPECT_EQ(third->error()->code(), NKAuthenticationErrorType);
    ASSERT_TRUE(driver.runUntil([] { return !NKAuthenticationDialog::currentDialog(); }));
}

TEST_F(AuthenticationDialogTest, AWrongPasswordBringsTheSheetBack) {
    TestHTTPServer server;
    server.route("/a", basicArea("forum"));
    auto request = start(server, "/a");
    ASSERT_TRUE(driver.runUntil([] { return NKAuthenticationDialog::currentDialog() != nullptr; }));
    login("timon", "wrong");
    ASSERT_TRUE(driver.runUntil([&] {
        auto dialog = NKAuthenticationDialog::currentDialog();
        return server.requestCount() >= 2 && dialog && dialog->request() == request && dialog->isVisible();
    }, 10));
    login("timon", "pumbaa");
    ASSERT_TRUE(driver.runUntil([&] { return delegates[0]->done(); }, 10));
    EXPECT_FALSE(request->error());
}

TEST_F(AuthenticationDialogTest, TheFooterSaysHowThePasswordTravels) {
    struct Case {
        const char* challenge;
        const char* footer;
    };
    for (Case c : {Case{"Basic realm=\"r\"", "Password will be sent in the clear."},
                   Case{"Digest realm=\"r\", nonce=\"n\", qop=\"auth\"", "Password will be sent securely."}}) {
        SCOPED_TRACE(c.challenge);
        TestHTTPServer server;
        server.route("/a", [&](const RecordedRequest&) {
            Reply reply = Reply::text("no");
            reply.status = 401;
            reply.headers.add("WWW-Authenticate", c.challenge);
            return reply;
        });
        auto request = start(server, "/a");
        ASSERT_TRUE(driver.runUntil([] { return NKAuthenticationDialog::currentDialog() != nullptr; }));
        auto dialog = NKAuthenticationDialog::currentDialog();
        EXPECT_EQ(dialog->tableViewTitleForFooterInSection(*dialog->tableView(), 0), c.footer);
        EXPECT_EQ(dialog->tableViewTitleForHeaderInSection(*dialog->tableView(), 0), "r");
        ASSERT_TRUE(driver.tap("Cancel"));
        ASSERT_TRUE(driver.runUntil([&] { return delegates.back()->done() && !NKAuthenticationDialog::currentDialog(); }));
        EXPECT_EQ(request->error()->code(), NKAuthenticationErrorType);
    }
}

// On the phone the keys take the lower half of a landscape screen: the form
// makes room below itself while they show, so a finger brings the password
// row up above them, opened in landscape or turned there.
TEST_F(AuthenticationDialogTest, EveryRowOfTheFormCanBeBroughtAboveTheKeys) {
    TestHTTPServer server;
    server.route("/a", basicArea("forum"));
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned to landscape while up" : "opened in landscape");
        driver.rotate(turned ? UIInterfaceOrientationPortrait : UIInterfaceOrientationLandscapeRight);
        driver.runUntilIdle();
        start(server, "/a");
        ASSERT_TRUE(driver.runUntil([] { return NKAuthenticationDialog::currentDialog() != nullptr; }));
        driver.runUntilIdle();
        if (turned) {
            driver.rotate(UIInterfaceOrientationLandscapeRight);
            driver.runUntilIdle();
        }
        Ref<NKAuthenticationDialog> dialog = NKAuthenticationDialog::currentDialog();
        ASSERT_TRUE(dialog->passwordField());
        ASSERT_TRUE(driver.application()->isKeyboardVisible()) << "the user field has the keys";
        // Its whole face: the middle and the corners, two points in.
        auto inReach = [&] {
            const Ref<UIView> password = dialog->passwordField();
            const CGRect face = CGRectInset(password->convertRectToView(password->bounds(), nullptr), 2, 2);
            for (CGPoint point : {CGPointMake(CGRectGetMidX(face), CGRectGetMidY(face)), face.origin,
                                  CGPointMake(CGRectGetMaxX(face), face.origin.y), CGPointMake(face.origin.x, CGRectGetMaxY(face)),
                                  CGPointMake(CGRectGetMaxX(face), CGRectGetMaxY(face))})
                if (!driver.reaches(password, point)) return false;
            return true;
        };
        // A finger on the realm's header drags the form up as far as it
        // goes, whichever way up the screen lies.
        const Ref<UITableView>& form = dialog->tableView();
        const CGFloat middle = CGRectGetMidX(form->bounds());
        for (int i = 0; i < 3; ++i) {
            const CGFloat top = form->contentOffset().y + 10;
            driver.drag(form->convertPointToView(CGPointMake(middle, top), nullptr),
                        form->convertPointToView(CGPointMake(middle, top - 150), nullptr));
            driver.runUntilIdle();
        }
        EXPECT_TRUE(inReach())
            << "the password row at "
            << NSStringFromCGRect(dialog->passwordField()->convertRectToView(dialog->passwordField()->bounds(), nullptr))
            << ", the keys at " << NSStringFromCGRect(driver.application()->keyboardFrame());
        dialog->cancelAuthenticationFromDialog(nullptr);
        ASSERT_TRUE(driver.runUntil([] { return !NKAuthenticationDialog::currentDialog(); }));
    }
    driver.rotate(UIInterfaceOrientationPortrait);
}
