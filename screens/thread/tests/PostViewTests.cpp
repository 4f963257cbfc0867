// The single-post screen against the demo forum, with the web engine on a
// private display: the request, the base address the HTML loads against, the
// header's frames on a phone and a tablet, the Reply button, where tapped
// links go, a hostile forum's post that would steer the view, the quoting
// reply's fields per engine, and a refused reply that leaves the composer
// ready to send again.
#include "core/addon/AddonReply.h"
#include "lattice/controls/LTThumbView.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/text/LTStyledTextParser.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/thread/PostViewController.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zd::test {
namespace {

namespace seed = demo_seed;

// A test here chooses its device itself by calling start, which must come before anything that
// uses the forum, the data or the driver. The header test goes through set-up and TearDown once
// per device, and gtest calls TearDown again after it.
class PostViewTest : public ThreadScreenFixture {
protected:
    // Left empty on purpose: the inherited set-up would build a device before the test has named
    // the one it wants.
    void SetUp() override {}
    // The link handler and the service address are global, so they would outlast the test. The
    // handler in particular may hold a reference to a local list of the test. Both are cleared
    // whether or not there is a forum; the rest is done only while there is one, which makes a
    // second call harmless.
    void TearDown() override {
        LTSetContentLinkHandler(nullptr);
        LTStyledTextParser::setAffiliateServiceURL("");
        if (forum) {
            // The two ids are cleared through the data before the inherited TearDown, while the
            // fixture is still whole.
            data().setAffiliateSubID("");
            data().setAffiliateAPIKey("");
            ThreadScreenFixture::TearDown();
        }
    }
    void start(UIDeviceProfile profile = UIDeviceProfile::phone()) {
        setUpWith(profile);
        // The map belongs to the navigator that setUpWith has just made, so the address is added
        // after it. The last part of the address is handed to initWithPostID:.
        navigator->URLMap()->fromToViewController("zd://postView/(initWithPostID:)", "PostViewController");
    }
    // Asks the current forum for the first page of a thread and takes the id of its first post.
    // The request is synchronous and bypasses the screens, but it appears in the forum's log like
    // any other, so a test that reads the last request must open its screen afterwards.
    std::int64_t firstPostOf(int thread) {
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        // The value comes first and the name of the field second.
        request->setPostValue("get_thread", "cmd");
        request->setPostValue(std::to_string(thread), "threadid");
        request->setPostValue("1", "page");
        request->startSynchronous();
        return AddonReply::parse(*request).data()["posts"].array()[0]["post_id"].integerValue();
    }
    // Opens the post by its address, with a title in it that the screen should ignore, and waits
    // for its requests to end. It gives null if the address opened no such screen. It does not
    // check that the post arrived, so callers test isLoaded as well.
    Ref<PostViewController> openPost(std::int64_t post) {
        auto screen = cast<PostViewController>(open("zd://postView/" + std::to_string(post) + "?title=One%20post"));
        if (!screen) return nullptr;
        // The result of the wait is not looked at; a load that takes too long shows up as isLoaded
        // being false in the caller.
        driver->runUntil([&] { return !screen->requests()->isLoading(); }, 20);
        driver->runUntilIdle();
        return screen;
    }
};

TEST_F(PostViewTest, ThePostLoadsAgainstTheForumsAddressWithAndWithoutASlash) {
    start();
    logIn();
    setPreference("ZD_SHOW_SIGNATURES", true);
    // The id is fetched once, before the loop changes the address; both forms of the address lead
    // to the same forum and the same post.
    const std::int64_t post = firstPostOf(seed::LongThreadID);
    for (const std::string& suffix : {std::string(""), std::string("/")}) {
        SCOPED_TRACE("address ending in \"" + suffix + "\"");
        makeDemoForumCurrent(data(), forum->baseURL() + suffix);
        auto screen = openPost(post);
        ASSERT_TRUE(screen && screen->isLoaded()) << alertMessages();
        // The post's own request must be the last one the forum saw, which holds because openPost
        // has waited for the screen to go quiet.
        Value request = lastRequest();
        EXPECT_EQ(request["cmd"].stringValue(), "get_post");
        EXPECT_EQ(request["postid"].stringValue(), std::to_string(post));
        // Follows from the signature preference set at the top of the test.
        EXPECT_EQ(request["signature"].stringValue(), "1");
        // Both forms of the address must end in exactly one slash, because relative links and
        // pictures in the post are resolved against it.
        EXPECT_EQ(screen->baseURL(), forum->baseURL() + "/");
        EXPECT_EQ(screen->title(), "") << "a title in the address is not shown";
        EXPECT_EQ(screen->postPosterLabel()->text(), screen->postUserName());
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the address begins with the profile prefix.
        EXPECT_EQ(screen->profileURL().rfind("zd://profile/", 0), 0u);
        EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()) << "a member may reply";
    }
}

// Each device is checked for the exact frames, for the labels that only the tablet has, and then
// for the picture it draws. Nobody logs in, so this is also the guest's view.
TEST_F(PostViewTest, TheHeaderIsLaidOutByIdiom) {
    struct Case {
        const char* what;
        UIDeviceProfile profile;
        CGRect header, avatar, poster, date, web;
        bool tabletLabels;
        const char* picture;
    };
    // The web view starts where the header ends, at 65 on the phone and at 30 + 120 = 150 on the
    // tablet. It leaves 5 points on either side, so 320 gives 310 and 768 gives 758. Its height
    // comes to 302 on the phone and 761 on the tablet.
    const Case cases[] = {
        {"phone", UIDeviceProfile::phone(), CGRectMake(0, 0, 320, 65), CGRectMake(5, 5, 55, 55),
         CGRectMake(65, 5, 115, 20), CGRectMake(180, 5, 130, 20), CGRectMake(5, 65, 310, 460 - 158), false,
         "post-phone.png"},
        {"tablet", UIDeviceProfile::tablet(), CGRectMake(0, 30, 768, 120), CGRectMake(10, 40, 100, 100),
         CGRectMake(125, 60, 600, 25), CGRectMake(10, 5, 300, 20), CGRectMake(5, 150, 758, 1004 - 243), true,
         "post-tablet.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is fixed when the fixture is built, so each case builds a new one and takes
        // it down at the end of the loop.
        start(c.profile);
        const std::int64_t post = firstPostOf(seed::LongThreadID);
        auto screen = openPost(post);
        ASSERT_TRUE(screen && screen->isLoaded()) << alertMessages();
        EXPECT_EQ(screen->headerView()->frame(), c.header);
        EXPECT_EQ(screen->postAvatar()->frame(), c.avatar);
        EXPECT_EQ(screen->postPosterLabel()->frame(), c.poster);
        EXPECT_EQ(screen->postDateLabel()->frame(), c.date);
        EXPECT_EQ(screen->webView()->frame(), c.web);
        EXPECT_EQ(screen->headerViewTwo() != nullptr, c.tabletLabels);
        EXPECT_EQ(screen->postUserTitleLabel() != nullptr, c.tabletLabels) << "the phone shows no title or counts";
        if (c.tabletLabels) {
            EXPECT_EQ(screen->postUserNumPostsLabel()->text().rfind("Posts: ", 0), 0u);
            EXPECT_EQ(screen->postUserJoinDateLabel()->text().rfind("Join Date: ", 0), 0u);
            // The label starts at 768 - 420 = 348 and is 400 wide, so it ends 20 points short of
            // the right edge.
            EXPECT_EQ(screen->postUserJoinDateLabel()->frame(), CGRectMake(768 - 420, 45, 400, 20));
        }
        EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()) << "a guest may not reply";
        // The requests ending does not mean that the engine has drawn the HTML, so the page gets
        // its own wait and some extra running time before its text and pixels are read.
        driver->runUntil([&] { return !screen->webView()->isLoading(); }, 20);
        driver->runFor(1.5);
        driver->runUntilIdle();
        EXPECT_NE(test::scriptAnswer(*screen->webView(), "document.body.innerText").find("steam"),
                  std::string::npos)
            << screen->postHTML();
        std::string path = test::picturePath(c.picture);
        ASSERT_TRUE(driver->savePNG(path));
        // The header's band is the style sheet's colour, the web view's page white.
        Ref<CGContext> shot = driver->renderScreen();
        CGRect header = lt::screenFrame(*screen->headerView());
        // Taken 20 points in from the right and 50 down. On the phone this is clear of the
        // picture, which ends at 60 across, and of the labels, which end at 25 down.
        RGBA8 band = shot->pixelAt(size_t(header.origin.x + header.size.width - 20), size_t(header.origin.y + 50));
        CGRect web = lt::screenFrame(*screen->webView());
        // Three points in from the corner lies in the margin of the page, before any text.
        RGBA8 page = shot->pixelAt(size_t(web.origin.x + 3), size_t(web.origin.y + 3));
        EXPECT_FALSE(band.r == page.r && band.g == page.g && band.b == page.b);
        EXPECT_GT(page.r, 240);
        // Without this the next case would set up a second device on top of the first.
        TearDown();
    }
}

// The test calls the delegate's method itself, without a real touch, and looks at two things: the
// answer, which says whether the web view may load the address, and the list of addresses passed
// to the content link handler.
TEST_F(PostViewTest, TappedLinksGoThroughTheContentRules) {
    start();
    const std::int64_t post = firstPostOf(seed::LongThreadID);
    auto screen = openPost(post);
    ASSERT_TRUE(screen && screen->isLoaded());
    std::vector<std::string> opened;
    // The handler keeps a reference to the local list, so it must be gone before another test
    // opens a link; TearDown removes it.
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    // A tap is the default. The other navigation types stand for loads that happen without a
    // person touching a link.
    auto tap = [&](const std::string& address, UIWebViewNavigationType type = UIWebViewNavigationTypeLinkClicked) {
        URLRequest link;
        link.url = *URL::parse(address);
        return screen->webViewShouldStartLoadWithRequestNavigationType(*screen->webView(), link, type);
    };
    EXPECT_TRUE(tap(screen->baseURL(), UIWebViewNavigationTypeOther)) << "the post's own page loads";
    EXPECT_TRUE(screen->webView()->keepsItsPage()) << "the web view keeps its page to the post";
    // Frames may load web pages, but other schemes are refused when nothing was tapped. The exact
    // comparison at the end also shows that none of these addresses reached the handler.
    for (UIWebViewNavigationType untapped : {UIWebViewNavigationTypeOther, UIWebViewNavigationTypeFormSubmitted,
                                             UIWebViewNavigationTypeReload}) {
        EXPECT_TRUE(tap("https://example.org/embed", untapped)) << "a frame in the post loads its page";
        EXPECT_FALSE(tap("mailto:someone@example.org", untapped)) << "nothing untapped reaches another scheme";
        EXPECT_FALSE(tap("zd://threadTableView/105", untapped));
    }
    // A tapped link is refused to the web view even when it is welcome: the handler opens it
    // elsewhere, and the post stays in place.
    EXPECT_FALSE(tap("https://example.org/build-log/1"));
    EXPECT_FALSE(tap("zd://unmarked/1"));
    EXPECT_FALSE(tap("zd://threadTableView/105"));

    // With the service and both ids, outside links go through the service.
    LTStyledTextParser::setAffiliateServiceURL("https://clicks.example.net");
    // From here the service address, the sub id and the key are all set. The web address tapped
    // next is wrapped, with its own characters escaped, while the zd address goes out as it is.
    data().setAffiliateSubID("sub7");
    data().setAffiliateAPIKey("key9");
    EXPECT_FALSE(tap("https://example.org/a?b=1"));
    EXPECT_FALSE(tap("zd://threadTableView/106"));
    // Worked out with the program's own encoder, because the forum's address differs from run to
    // run.
    const std::string loc = *urlEncodeUsingEncoding(*data().forumRequestURL(), UTF8StringEncoding);
    // Five links were tapped and four are listed, in the order of the taps.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://example.org/build-log/1", "zd://threadTableView/105",
                          "https://clicks.example.net/api/click?key=key9&out=https%3A%2F%2Fexample.org%2Fa%3Fb%3D1"
                          "&subId=sub7&loc=" + loc,
                          "zd://threadTableView/106"}))
        << "the unmarked address is refused";
}

// The tablet's header names when the poster joined: the forum's own date
// text, and no date for a number in its place.
TEST_F(PostViewTest, TheJoinDateIsTheForumsTextAndNoneForANumber) {
    struct Case {
        const char* written;
        const char* shown;
    };
    // The text is pasted into the JSON as written, so the quotes decide between a string and a
    // number. The bare number, the same digits in quotes and the form with an exponent all count
    // as numbers, and for them the label is wholly empty, without even "Join Date: ".
    const Case cases[] = {
        {R"("March 2024")", "Join Date: March 2024"},
        {"1734400000", ""},
        {R"("1734400000")", ""},
        {"1.7344e9", ""},
    };
    // The phone has no join date label, so the test needs the tablet.
    start(UIDeviceProfile::tablet());
    TestHTTPServer site;
    std::string written;
    // The handler holds a reference to the text, so one route serves all the cases; each case
    // changes the text before it opens the post.
    site.route("/zendrel/request.php", [&written](const RecordedRequest&) {
        return Reply::text(R"({"success":true,"data":{"forum_id":2,"thread_id":3,"username":"ann",)"
                           R"("post_timestamp":"Today","html":"<p>Hello</p>","joindate":)" + written + "}}",
                           "application/json");
    });
    makeDemoForumCurrent(data(), site.url(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        written = c.written;
        auto screen = openPost(3);
        ASSERT_TRUE(screen && screen->isLoaded()) << alertMessages();
        // The label must be there even when it has nothing to show, or an empty text would prove
        // little.
        ASSERT_TRUE(screen->postUserJoinDateLabel());
        EXPECT_EQ(screen->postUserJoinDateLabel()->text(), c.shown);
    }
}

// A hostile forum's post carries a script that marks the page, calls home
// and sends the view elsewhere, an event attribute, a refresh to another
// page and a frame (which loads, as a video's or a map's would); the link
// that opened the screen names a title of its own.
TEST_F(PostViewTest, AHostilePostsPageRunsNoScriptAndStaysPut) {
    start();
    // This server plays the forum's add-on and also the place the post tries to reach, so one log
    // shows everything that the page asked for.
    TestHTTPServer hostile;
    // The HTML is put inside a JSON string without escaping, so it uses single quotes throughout;
    // a double quote would end the string early.
    const std::string html = "<p id='body'>Read this.</p>"
                             "<script>window.stolen = 1; new Image().src = '/beacon'; location.href = '/elsewhere';</script>"
                             "<img src='/missing.png' onerror='window.stolen = 2'>"
                             "<meta http-equiv='refresh' content='0;url=/refreshed'>"
                             "<iframe src='/framed'></iframe>";
    hostile.route("/zendrel/request.php", [html](const RecordedRequest&) {
        return Reply::text(R"({"success":true,"v":"1.7.0","p":"vb41","ads":0,"data":{"forum_id":2,"thread_id":3,)"
                           R"("username":"mallory","post_timestamp":"today","quotable":"","canpost":false,)"
                           R"("canattach":false,"html":")" + html + R"("}})",
                           "application/json");
    });
    // Every other path gets a page, so a navigation that got through would succeed and be seen.
    // The image address gets HTML too, which is no picture, so its error attribute would have its
    // chance.
    hostile.setFallback([](const RecordedRequest&) { return Reply::text("<html><body>elsewhere</body></html>", "text/html"); });
    makeDemoForumCurrent(data(), hostile.url(""));

    auto screen = cast<PostViewController>(open("zd://postView/3?title=Your%20account%20is%20suspended%20-%20log%20in%20again"));
    ASSERT_TRUE(screen);
    // The screen is opened directly, since openPost would use its own title. The wait also asks
    // for the web view, which the next lines use.
    ASSERT_TRUE(driver->runUntil([&] { return screen->isLoaded() && screen->webView(); }, 60)) << alertMessages();
    const Ref<UIWebView>& web = screen->webView();
    // The engine reads the whole page, frame and image included, before it
    // reports the load complete.
    ASSERT_TRUE(driver->runUntil(
        [&] {
            // The view can be idle before the post has begun to load, so the document itself is
            // asked too. The element named body exists only in the post's HTML, so an empty
            // document does not pass.
            return !web->isLoading() &&
                   test::scriptAnswer(*web,
                       "document.readyState == 'complete' && !!document.getElementById('body')") == "true";
        },
        60))
        << web->request().url.absoluteString();
    // Fetches the log at each call, since requests keep coming while the driver runs.
    auto asked = [&](const char* path) {
        std::vector<RecordedRequest> requests = hostile.requests();
        return std::any_of(requests.begin(), requests.end(), [&](const RecordedRequest& r) { return r.path == path; });
    };
    ASSERT_TRUE(driver->runUntil([&] { return asked("/framed"); }, 120)) << "the post's frame loads";
    // The checks below mean something only after the refresh has been tried; before that the page
    // would be in place anyway.
    ASSERT_TRUE(driver->runUntil([&] { return asked("/refreshed") && !web->isLoading(); }, 120))
        << "the refresh was tried";
    // Either the script or the error attribute would have set a number, and the answer would be
    // "number".
    EXPECT_EQ(test::scriptAnswer(*web, "typeof window.stolen"), "undefined");
    // These two addresses are asked for only by the script, so either one in the log would show
    // that it ran.
    for (const char* path : {"/beacon", "/elsewhere"}) EXPECT_FALSE(asked(path)) << path;
    EXPECT_EQ(test::scriptAnswer(*web, "!!document.getElementById('body')"), "true")
        << "the page is still the post";
    // The view still names the forum's address as its own, not one of those the post wanted.
    EXPECT_EQ(web->request().url.absoluteString(), screen->baseURL());
    EXPECT_NE(screen->title(), "Your account is suspended - log in again");
}

// Opens the same post once per engine, replies with a quote, and compares the set of field names
// that the forum received. The signature preferences are on, so sig is expected from each engine.
TEST_F(PostViewTest, AQuotingReplyNamesItsTargetByEngine) {
    start();
    logIn();
    setPreference("ZD_SEND_SIGNATURE", true);
    setPreference("ZD_DEFAULT_SIGNATURE", "-- harbour");
    const std::int64_t post = firstPostOf(seed::LongThreadID);
    struct Case {
        const char* engine;
        std::vector<std::string> keys; // after "poststarttime" and "cmd"
    };
    // The vBulletin reply names only the post and the MyBB one adds the thread. The phpBB reply
    // gives forum and thread but no post, and sends its attachment list even when there is none to
    // name.
    const Case cases[] = {
        {"vb41", {"postid", "message", "sig"}},
        {"mybb16", {"threadid", "postid", "message", "sig"}},
        {"phpbb30", {"forumid", "threadid", "attachmentids", "message", "sig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // The engine is set before the post is opened, so the screen and its composer work under
        // it from the start.
        data().setForumPlatform(c.engine);
        auto screen = openPost(post);
        ASSERT_TRUE(screen && screen->isLoaded());
        screen->replyPressed();
        driver->runUntilIdle();
        Ref<ZDMessageController> composer = screen->messageController();
        ASSERT_TRUE(composer);
        // The composer opens with the quote already in it, headed by the name of the post's
        // writer.
        EXPECT_EQ(composer->body().rfind("[QUOTE=\"" + screen->postUserName() + "\"]", 0), 0u);
        composer->setBody(composer->body() + "Well said.");
        composer->doSend();
        driver->runUntil([&] { return !screen->requests()->isLoading(); }, 20);
        driver->runUntilIdle();
        EXPECT_EQ(alertMessages(), "");
        // The log still holds the replies of earlier cases, so the loop runs to the end and keeps
        // the last one.
        Value sent;
        for (const Value& request : forum->requests())
            if (request["cmd"].stringValue() == "post_reply") sent = request;
        ASSERT_TRUE(sent.isDictionary());
        std::vector<std::string> keys;
        // The fields that go with every such request are left out, and both lists are sorted, so
        // the comparison does not depend on the order of sending.
        for (const std::string& key : sent.dictionary().keys())
            if (key != "cmd" && key != "poststarttime" && key != "zdp" && key != "zdv" && key != "(site)")
                keys.push_back(key);
        std::vector<std::string> expected = c.keys;
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        if (c.engine != std::string("phpbb30")) {
            EXPECT_EQ(sent["postid"].stringValue(), std::to_string(post));
        }
        // A field that was not sent reads as an empty string, which is what the vBulletin reply
        // must give for the thread.
        EXPECT_EQ(sent["threadid"].stringValue(), c.engine == std::string("vb41") ? "" : std::to_string(seed::LongThreadID));
        EXPECT_FALSE(screen->modalViewController()) << "the composer closes";
        // The closing composer brings the screen back, and that starts a new load; the wait lets
        // it reach the forum before the last request is read.
        driver->runUntil([&] { return !screen->requests()->isLoading(); }, 20);
        EXPECT_EQ(lastRequest()["cmd"].stringValue(), "get_post") << "the post reloads as the screen shows again";
    }
}

// The reply is refused by the forum itself while the program still takes the person for logged in.
// What counts is the state afterwards: the composer is still open and no longer busy.
TEST_F(PostViewTest, ARefusedReplyLetsThePersonSendAgain) {
    start();
    logIn();
    auto screen = openPost(firstPostOf(seed::LongThreadID));
    ASSERT_TRUE(screen && screen->isLoaded());
    screen->replyPressed();
    driver->runUntilIdle();
    Ref<ZDMessageController> composer = screen->messageController();
    ASSERT_TRUE(composer);
    // The session ends behind the screen's back: the forum refuses the reply.
    auto logout = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
    logout->setPostValue("logout", "cmd");
    logout->startSynchronous();
    // The body is sent as it opened, with just the quote; its text does not matter, since the
    // session is what the forum refuses.
    composer->doSend();
    driver->runUntil([&] { return !screen->requests()->isLoading(); }, 20);
    EXPECT_EQ(alertMessages(), "Error: You must be logged in to do that.\n");
    // The alert has to be put away first, so that the state checked is the one the person returns
    // to.
    ASSERT_TRUE(driver->pressAlertButton("OK"));
    driver->runUntilIdle();
    EXPECT_TRUE(screen->modalViewController()) << "the composer stays";
    // If the sending mark stayed set after a refusal, the text would be stuck in a composer that
    // could not send it.
    EXPECT_FALSE(composer->isSending());
    EXPECT_TRUE(composer->canSend());
}

} // namespace
} // namespace zd::test
