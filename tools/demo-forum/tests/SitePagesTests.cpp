// The demo forum's web pages at the addresses each engine's site uses for
// its threads, posts, forums and announcements: the thread's title and
// posts, the forum's threads, linked to each other; another engine's
// address, an unknown thread, a protected forum and a members-only site
// answer with a page saying so; titles and posts come escaped. Each site's
// registration page lies at its engine's address, and the form sent back
// from it makes a member who can log in.
#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/tests/support/AddonSession.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zd::test {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// Fetches the demo sites' web pages with a plain HTTP client and checks status and text, while
// add-on sessions supply ids, post a thread or try a new login. One forum process serves the whole
// suite, so threads and members made by one test stay for the others. Tests therefore use names
// and forums of their own where it matters. Inside a test the order of cases can count too, as
// when a user name is refused because an earlier case took it.
class SitePagesTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test and must be static for that. The forum is held by a
    // plain pointer and lives until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        forum_ = new ProcessDemoForum("site-pages");
        ASSERT_FALSE(forum_->start(0));
    }
    static void TearDownTestSuite() { delete forum_; }

    // Builds a new client for each request and sends no cookie, so pages are seen as a guest sees
    // them. The result is empty when no answer came, which is why callers assert it before using
    // the arrow.
    static httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", forum_->port());
        return client.Get(path.c_str());
    }

    static inline ProcessDemoForum* forum_ = nullptr;
};

// The title of the thread with LongThreadID. The tests look for it on pages that show the thread,
// and make sure it is missing from pages that refuse.
constexpr const char* ThreadTitle = "Building a steam box from scrap";

TEST_F(SitePagesTest, EachEngineServesItsThreadPostAndForumAddresses) {
    const std::string thread = std::to_string(seed::LongThreadID), forum = std::to_string(seed::WoodworkingForumID);
    AddonSession reader(forum_->port());
    // With one post to a page, page 2 holds just the thread's second post. The post addresses
    // below thus lead to a post other than the opening one, and the forum has to find its thread.
    json posts = reader.send({{"cmd", "get_thread"}, {"threadid", thread}, {"perpage", "1"}, {"page", "2"}});
    const std::string post = std::to_string(posts["data"]["posts"][0]["post_id"].get<std::int64_t>());

    struct Case {
        std::string path;
        std::string shows;   // on the page
        std::string linksTo; // an address on the page
    };
    // Each row pairs an address in one engine's style with a link in the same style, so a page
    // that linked with another engine's addresses would fail. Where a link ends at "f=" or "tid="
    // the id after it is not checked.
    const Case cases[] = {
        {"/showthread.php?t=" + thread, ThreadTitle, "/forumdisplay.php?f="},
        {"/showthread.php?p=" + post, ThreadTitle, "/forumdisplay.php?f="},
        {"/forumdisplay.php?f=" + forum, "Woodworking", "/showthread.php?t="},
        {"/announcement.php?f=" + forum, "Woodworking", "/forumdisplay.php?f=" + forum},
        {"/sites/lathe-and-loom/viewtopic.php?t=" + thread, ThreadTitle, "/sites/lathe-and-loom/viewforum.php?f="},
        {"/sites/lathe-and-loom/viewtopic.php?p=" + post, ThreadTitle, "/viewforum.php?f="},
        {"/sites/lathe-and-loom/viewforum.php?f=" + forum, "Woodworking", "/sites/lathe-and-loom/viewtopic.php?t="},
        {"/sites/copper-kettle/showthread.php?tid=" + thread + "&pid=" + post, ThreadTitle, "/forumdisplay.php?fid="},
        {"/sites/copper-kettle/forumdisplay.php?fid=" + forum, "Woodworking", "/showthread.php?tid="},
        {"/sites/north-ridge/threads/" + thread + "/", ThreadTitle, "/sites/north-ridge/forums/"},
        {"/sites/north-ridge/posts/" + post + "/", ThreadTitle, "/forums/"},
        {"/sites/north-ridge/forums/" + forum + "/", "Woodworking", "/sites/north-ridge/threads/"},
        {"/sites/patchwork/index.php?/topic/" + thread + "-/", ThreadTitle, "/index.php?/forum/"},
        {"/sites/patchwork/index.php?/topic/" + thread + "-/page__view__findpost__p__" + post, ThreadTitle, "/index.php?/forum/"},
        {"/sites/patchwork/index.php?/forum/" + forum + "-/", "Woodworking", "/index.php?/topic/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto page = get(c.path);
        // Without an answer there is no page to look into, so the test must stop here rather than
        // go on to the status and body.
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page->body.find(c.shows), std::string::npos);
        EXPECT_NE(page->body.find(c.linksTo), std::string::npos);
    }
}

TEST_F(SitePagesTest, WhatASiteDoesNotShowIsAPageSayingSo) {
    struct Case {
        std::string path;
        int status;
        const char* says;
    };
    const std::string thread = std::to_string(seed::LongThreadID);
    // The messages tell two failures apart. A well-formed id that no thread has, as t=99999, is an
    // invalid thread; text in place of a number, or another engine's path, is an invalid address.
    // Content that exists but is withheld gives 403 instead of 404.
    const Case cases[] = {
        {"/showthread.php?t=99999", 404, "Invalid thread specified."},
        {"/showthread.php?t=abc", 404, "Invalid address specified."},
        {"/viewtopic.php?t=" + thread, 404, "Invalid address specified."},
        {"/sites/north-ridge/showthread.php?t=" + thread, 404, "Invalid address specified."},
        {"/forumdisplay.php?f=99999", 404, "Invalid forum specified."},
        {"/showthread.php?t=" + std::to_string(seed::ProtectedThreadID), 403, "This forum is protected by a password."},
        {"/forumdisplay.php?f=" + std::to_string(seed::ProtectedForumID), 403, "This forum is protected by a password."},
        {"/sites/granite-trail/threads/" + thread + "/", 403, "You must be logged in to use this forum."},
        {"/sites/no-such-site/threads/" + thread + "/", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto page = get(c.path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, c.status);
        EXPECT_NE(page->body.find(c.says), std::string::npos) << page->body;
        // The refusal must not give the thread's title away. This matters most in the rows that
        // use the real thread id at a wrong address or on the members-only site.
        EXPECT_EQ(page->body.find(ThreadTitle), std::string::npos);
    }
}

TEST_F(SitePagesTest, TitlesAndPostsAreEscaped) {
    AddonSession member(forum_->port());
    ASSERT_EQ(member.login()["success"], true);
    // The subject holds the characters that matter in HTML: angle brackets, an ampersand and
    // double quotes. The message mixes a real formatting code with a raw tag, so formatting the
    // post must not let the tag through.
    json made = member.send({{"cmd", "post_message"},
                             {"forumid", std::to_string(seed::HandToolsForumID)},
                             {"subject", "<script>alert(1)</script> & \"co\""},
                             {"message", "[b]Sharp[/b] <img src=x onerror=alert(2)>"}});
    ASSERT_EQ(made["success"], true) << made;
    const std::string thread = std::to_string(made["data"]["threadid"].get<std::int64_t>());
    // The subject appears on both pages, the thread's own and the forum's list, and each has to
    // escape it.
    for (const std::string& path : {"/showthread.php?t=" + thread, "/forumdisplay.php?f=" + std::to_string(seed::HandToolsForumID)}) {
        SCOPED_TRACE(path);
        auto page = get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        // This searches the whole page, so the page's own markup may not contain a bare script tag
        // either; adding one to the template would fail this test.
        EXPECT_EQ(page->body.find("<script>"), std::string::npos);
        EXPECT_EQ(page->body.find("<img src=x"), std::string::npos);
        // The full escaped form is expected, so dropping the subject would not pass: "<" becomes
        // "&lt;", "&" becomes "&amp;" and the quote becomes "&quot;". An ampersand escaped twice
        // would fail as well.
        EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;co&quot;"), std::string::npos);
    }
}

TEST_F(SitePagesTest, EachSiteServesItsEnginesRegistrationPage) {
    struct Case {
        std::string path;
        int status;
        const char* shows;
    };
    // The last rows show that the address belongs to the engine: signal-path answers at
    // register.php but not at ucp.php, and north-ridge the other way about for register.php. On
    // lathe-and-loom the mode is looked at too, so mode=login is no registration page.
    const Case cases[] = {
        {"/register.php", 200, "Register at Harbourlight Makers"},
        {"/sites/signal-path/register.php", 200, "Register at Signal Path Audio"},
        {"/sites/lathe-and-loom/ucp.php?mode=register", 200, "Register at Lathe and Loom"},
        {"/sites/copper-kettle/member.php?action=register", 200, "Register at Copper Kettle Brewers"},
        {"/sites/north-ridge/index.php?register", 200, "Register at North Ridge Astronomers"},
        {"/sites/patchwork/index.php?app=core&module=global&section=register", 200, "Register at Patchwork Commons"},
        {"/sites/granite-trail/index.php?register", 200, "Register at Granite Trail Club"},
        {"/sites/signal-path/ucp.php?mode=register", 404, "Invalid address specified."},
        {"/sites/lathe-and-loom/ucp.php?mode=login", 404, "Invalid address specified."},
        {"/sites/north-ridge/register.php", 404, "Invalid address specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto page = get(c.path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, c.status);
        EXPECT_NE(page->body.find(c.shows), std::string::npos) << page->body;
        // A refusal page carries its message but is not expected to hold a form, so the form is
        // looked for on the pages that were served.
        if (c.status == 200) {
            EXPECT_NE(page->body.find("<form method=\"post\">"), std::string::npos);
        }
    }
    EXPECT_NE(get("/sites/signal-path/register.php")->body.find("name=\"birthday\""), std::string::npos)
        << "a vBulletin site asks for the birthday";
    // Its date field offers no day still to come.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // The whole attribute is formatted, not the date alone, so the search cannot hit the same date
    // elsewhere on the page. It takes 16 characters and the terminator, well within the buffer.
    char max[32];
    std::strftime(max, sizeof max, "max=\"%Y-%m-%d\"", &today);
    EXPECT_NE(get("/sites/signal-path/register.php")->body.find(max), std::string::npos);
    // This site's form has no birthday field, which fits the next test, where a member registers
    // there without sending one.
    EXPECT_EQ(get("/sites/lathe-and-loom/ucp.php?mode=register")->body.find("name=\"birthday\""), std::string::npos);
}

TEST_F(SitePagesTest, TheRegistrationFormSentBackMakesAMemberWhoLogsIn) {
    httplib::Client client("127.0.0.1", forum_->port());
    struct Case {
        const char* site;
        const char* path;
        httplib::Params form;
        const char* says;
        // False for the refused forms; for them the test ends at the message and no login is
        // tried.
        bool logsIn;
    };
    // The rows must stay in this order: the third is refused as a taken name because the first has
    // just made "tubeamp". The later refusals use names of their own, so that the birthday is what
    // they fail on.
    const Case cases[] = {
        {"signal-path", "/sites/signal-path/register.php",
         {{"username", "tubeamp"}, {"password", "Warm-Valves-7"}, {"email", "t@example.org"}, {"birthday", "1961-04-02"}},
         "you can now log into your account", true},
        {"lathe-and-loom", "/sites/lathe-and-loom/ucp.php?mode=register",
         {{"username", "spindle"}, {"password", "Bowl-Gouge-3"}, {"email", "s@example.org"}},
         "you can now log into your account", true},
        {"signal-path", "/sites/signal-path/register.php",
         {{"username", "tubeamp"}, {"password", "x"}, {"email", "t@example.org"}, {"birthday", "1961-04-02"}},
         "That user name is already in use.", false},
        {"signal-path", "/sites/signal-path/register.php",
         {{"username", "nobirthday"}, {"password", "x"}, {"email", "n@example.org"}}, "Please enter your birthday.",
         false},
        {"signal-path", "/sites/signal-path/register.php",
         {{"username", "unborn"}, {"password", "x"}, {"email", "u@example.org"}, {"birthday", "2999-01-01"}},
         "Please enter a birthday that is not in the future.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.form.find("username")->second);
        auto sent = client.Post(c.path, c.form);
        ASSERT_TRUE(sent);
        // A refused form also comes back with status 200, so the text on the page is what tells
        // success from refusal.
        EXPECT_EQ(sent->status, 200);
        EXPECT_NE(sent->body.find(c.says), std::string::npos) << sent->body;
        if (!c.logsIn) continue;
        AddonSession member(forum_->port(), c.site);
        // The login is sent as a plain command with the name and password from the form, which
        // shows that the forum stored the password it was given. A new session is used, so nothing
        // carries over from the form's request.
        json login = member.send({{"cmd", "login"},
                                  {"username", c.form.find("username")->second},
                                  {"password", c.form.find("password")->second}});
        EXPECT_EQ(login["success"], true) << login;
    }
}

// The add-on takes the birthday as the app writes it (month first) and as
// the site's page does (year first), and refuses a day still to come in
// either; text that is no day is refused too, so no form slips past.
TEST_F(SitePagesTest, TheAddonRefusesABirthdayStillToComeInEitherForm) {
    // Gives a day counted from today in local time: on 9 July 2024, zero days and the month-first
    // format give "07/09/2024". The day count is widened to time_t before it is multiplied, so the
    // seconds are not computed as int.
    auto written = [](int daysFromToday, const char* format) {
        std::time_t when = std::time(nullptr) + std::time_t(daysFromToday) * 24 * 3600;
        std::tm local{};
        localtime_r(&when, &local);
        // Either format writes ten characters, so sixteen bytes leave room for the terminator.
        char text[16];
        std::strftime(text, sizeof text, format, &local);
        return std::string(text);
    };
    const std::string MonthFirst = "%m/%d/%Y", YearFirst = "%Y-%m-%d";
    constexpr const char* Future = "Please enter a birthday that is not in the future.";
    constexpr const char* NoDay = "Please enter your birthday as a date.";
    struct Case {
        std::string birthday;
        const char* refusal; // null: the member is made
    };
    // Today and tomorrow mark the edge: today is accepted, tomorrow refused, in both forms. The
    // last rows are no day at all: 30 February, a month 13, a year-first date with slashes, which
    // is neither form, and plain words.
    const Case cases[] = {
        {"12/31/2099", Future},
        {"2099-12-31", Future},
        {written(1, MonthFirst.c_str()), Future},
        {written(1, YearFirst.c_str()), Future},
        {written(0, MonthFirst.c_str()), nullptr},
        {written(0, YearFirst.c_str()), nullptr},
        {"07/09/1984", nullptr},
        {"02/30/1990", NoDay},
        {"13/01/1990", NoDay},
        {"1990/01/02", NoDay},
        {"next year", NoDay},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.birthday);
        AddonSession site(forum_->port(), "signal-path");
        // The counter goes up for refused cases too, so each case has its own name: "birthday-0",
        // "birthday-1" and so on. No case can then fail because the name is already in use.
        const std::string name = "birthday-" + std::to_string(made++);
        json reply = site.send({{"cmd", "register"},
                                {"username", name},
                                {"password_md5", "0123456789ABCDEF0123456789ABCDEF"},
                                {"email", name + "@example.org"},
                                {"birthday", c.birthday}});
        ASSERT_TRUE(reply.is_object()) << reply;
        // A null refusal means that the member must be made, so success is expected exactly when
        // there is no refusal text.
        EXPECT_EQ(reply["success"], c.refusal == nullptr) << reply;
        if (c.refusal) {
            EXPECT_EQ(reply["message"], c.refusal) << reply;
        }
    }
}

} // namespace
} // namespace zd::test
