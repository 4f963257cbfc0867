// The demo forum started in-process on an ephemeral port, driven over HTTP
// the way the client drives it: form posts, cookies, JSON replies.

#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace zd {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// The seeded member, the moderator and the push account log in with this one value, because
// testOptions() hands it to the server as memberPassword.
constexpr const char* Password = "test-member-password";
// Opens the protected forum. It differs from the member password, so mixing up the two options
// would make a test fail.
constexpr const char* ForumPassword = "test-forum-password";
// Also appended to the path of a forum found in the directory, so it has to begin with a slash.
constexpr const char* AddonPath = "/zendrel/request.php";
constexpr const char* CentralPath = "/central/zendrel/request.php";

// Creates a fresh directory and leaves its removal to the caller, which deletes it once the server
// using it is done.
std::string temporaryFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and afterwards that same string is the path to return.
    std::string pattern = (std::filesystem::temp_directory_path() / "demo-forum-XXXXXX").string();
    ZD_ASSERT(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

// Sets just the database path and the two passwords. Whatever else a test needs, such as the
// control path or another engine, it changes on the returned copy before constructing the server.
// The expectations of "vb41" and "1.7.0" rest on the defaults left alone here.
DemoForum::Options testOptions(const std::string& folder) {
    DemoForum::Options options;
    options.databasePath = folder + "/forum.sqlite";
    options.memberPassword = Password;
    options.forumPassword = ForumPassword;
    return options;
}

// What one request brought back. The reply is a mutable json on purpose for the checks: indexing a
// null value with a missing key yields null, so a comparison on a failed request reports a
// mismatch instead of throwing.
struct Answer {
    int status = 0; // 0: no reply at all
    std::string body, contentType;
    json reply; // null when the body is not JSON
    // The raw header lines, attributes included, so a test can look for HttpOnly or Path, which
    // the cookie jar drops.
    std::vector<std::string> setCookies;
};

// An HTTP peer with a small cookie jar, like the client's shared store.
class Peer {
public:
    // The ten-second limit keeps a hung server from blocking the run. Tests of slow replies
    // shorten it with setReadTimeoutMs().
    explicit Peer(int port) : client_("127.0.0.1", port) {
        client_.set_read_timeout(10, 0);
        client_.set_keep_alive(true);
    }

    // Sends the jar's cookies with the form, then stores what the reply sets, so consecutive calls
    // on one Peer share a session while a new Peer starts as a stranger. A transport failure is
    // returned as status 0 and not as an exception.
    Answer post(const std::string& path, const httplib::Params& fields) {
        httplib::Headers headers;
        if (!cookies_.empty()) {
            std::string line;
            // Joins the pairs with "; " between them: a=1 and b=2 become "a=1; b=2", with no
            // separator in front of the first.
            for (const auto& [name, value] : cookies_) line += (line.empty() ? "" : "; ") + name + "=" + value;
            headers.emplace("Cookie", line);
        }
        Answer answer;
        auto response = client_.Post(path.c_str(), headers, fields);
        // No response object means a dropped connection or a timeout. The untouched Answer then
        // has status 0 and a null reply, which the failure tests look for.
        if (!response) return answer;
        answer.status = response->status;
        answer.body = response->body;
        answer.contentType = response->get_header_value("Content-Type");
        // The last argument turns parse exceptions off. Bad input gives a discarded value instead,
        // which the next line turns into a plain null so that tests can ask is_null().
        answer.reply = json::parse(answer.body, nullptr, false);
        if (answer.reply.is_discarded()) answer.reply = nullptr;
        // A reply may carry several Set-Cookie headers, and the header map keeps them as separate
        // entries under one key, so the whole range is walked.
        for (auto [it, end] = response->headers.equal_range("Set-Cookie"); it != end; ++it) {
            answer.setCookies.push_back(it->second);
            remember(it->second);
        }
        return answer;
    }

    Answer addon(const httplib::Params& fields) { return post(AddonPath, fields); }
    Answer central(const httplib::Params& fields) { return post(CentralPath, fields); }

    // The client takes seconds and microseconds: 300 ms becomes 0 s and 300000 µs, 1500 ms becomes
    // 1 s and 500000 µs.
    void setReadTimeoutMs(int ms) { client_.set_read_timeout(ms / 1000, (ms % 1000) * 1000); }
    const std::map<std::string, std::string>& cookies() const { return cookies_; }

private:
    // Splits one Set-Cookie line into name and value and ignores the attributes. For
    // "zdsession=abc; Path=/" the equals sign is at 9 and the semicolon at 13, so the name is the
    // first 9 characters and the value the 13 - 9 - 1 = 3 after the sign. Without a semicolon the
    // length becomes huge and substr takes the rest. The line must contain an equals sign.
    void remember(const std::string& header) {
        size_t equals = header.find('='), end = header.find(';');
        std::string name = header.substr(0, equals), value = header.substr(equals + 1, end - equals - 1);
        // Max-Age=0 is how a server deletes a cookie. Dropping the entry here is what leaves the
        // jar empty after a logout.
        if (header.find("Max-Age=0") != std::string::npos) cookies_.erase(name);
        else cookies_[name] = value;
    }

    httplib::Client client_;
    // Keyed by name, so a cookie set again replaces the earlier value instead of being sent twice.
    std::map<std::string, std::string> cookies_;
};

// One server for the tests that leave the seeded content as it was.
class DemoForumTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Tests that vote, post or file reports start their
    // own server instead, because changes made to this one would be seen by the tests that follow.
    static void SetUpTestSuite() {
        folder_ = new std::string(temporaryFolder());
        DemoForum::Options options = testOptions(*folder_);
        // Needed by the test that posts to /demo-control on this shared server.
        options.controlPath = true;
        forum_ = new DemoForum(options);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the tests read
        // the chosen one from port(). start() returns an error that tests false on success.
        auto error = forum_->start(0);
        ASSERT_FALSE(error) << error->description();
    }
    static void TearDownTestSuite() {
        // The server goes first, because its database file lies in the folder removed next.
        delete forum_;
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
    // The server is shared, so a failure mode set by one test would break the next. Resetting it
    // here also covers a test that an ASSERT ended early.
    void TearDown() override { forum_->setFailure({}); }

    static Peer peer() { return Peer(forum_->port()); }
    // Returns a Peer whose jar already holds the member's session. The check is an EXPECT because
    // an ASSERT returns without a value and so does not compile in a function that returns one.
    static Peer member() {
        Peer peer(forum_->port());
        Answer login = peer.addon({{"cmd", "login"}, {"username", seed::MemberName}, {"password", Password}});
        EXPECT_EQ(login.reply["data"]["authenticated"], true) << login.body;
        return peer;
    }

    static inline DemoForum* forum_ = nullptr;
    static inline std::string* folder_ = nullptr;
};

// Sending no user name is a valid request, not a failed login: success is true while authenticated
// is false. The client learns the forum's settings this way before anyone logs in.
TEST_F(DemoForumTest, LoginWithoutCredentialsIsAGuestWithTheForumSettings) {
    Peer guest = peer();
    Answer answer = guest.addon({{"cmd", "login"}, {"zdp", "ip"}, {"zdv", "1.0"}});
    ASSERT_EQ(answer.status, 200);
    // rfind with position 0 tests for a prefix, so a charset after the media type does not matter.
    EXPECT_EQ(answer.contentType.rfind("application/json", 0), 0u);
    // Indexing through a const reference requires the key to exist, unlike the mutable access used
    // elsewhere, so this test relies on the fields being present in the reply.
    const json& reply = answer.reply;
    EXPECT_EQ(reply["success"], true);
    EXPECT_EQ(reply["data"]["authenticated"], false);
    EXPECT_EQ(reply["data"]["requires_authentication"], false);
    EXPECT_EQ(reply["data"]["v"], "1.7.0");
    EXPECT_EQ(reply["data"]["p"], "vb41");
    EXPECT_EQ(reply["data"]["navbg"], "46,94,120");
    EXPECT_EQ(reply["data"]["ana"], "ZA-1042-1");
    EXPECT_EQ(reply["v"], "1.7.0");
    EXPECT_EQ(reply["p"], "vb41");
    EXPECT_EQ(reply["ads"], 0);
    // Guests have no unread counts and get no session.
    EXPECT_FALSE(reply.contains("pm_notices"));
    EXPECT_TRUE(guest.cookies().empty());
}

TEST_F(DemoForumTest, LoginWithCredentialsStartsASessionThatLaterCommandsUse) {
    Peer peer(forum_->port());
    // The name is typed in capitals on purpose: the lookup ignores case, while the reply gives the
    // stored spelling.
    Answer login = peer.addon({{"cmd", "login"}, {"username", "DEMO"}, {"password", Password}});
    ASSERT_EQ(login.reply["success"], true) << login.body;
    EXPECT_EQ(login.reply["data"]["authenticated"], true);
    EXPECT_EQ(login.reply["data"]["username"], "demo"); // as the forum spells it
    EXPECT_EQ(login.reply["pm_notices"], 2);
    EXPECT_EQ(login.reply["sub_notices"], 1);
    ASSERT_EQ(login.setCookies.size(), 1u);
    EXPECT_NE(login.setCookies[0].find("HttpOnly"), std::string::npos);
    EXPECT_NE(login.setCookies[0].find("Path=/"), std::string::npos);

    Answer messages = peer.addon({{"cmd", "get_pms"}, {"folderid", "0"}, {"perpage", "10"}, {"page", "1"}});
    ASSERT_EQ(messages.reply["success"], true) << messages.body;
    EXPECT_EQ(messages.reply["data"]["total_pms"], 4);
    EXPECT_EQ(messages.reply["data"]["pms"][0]["new_pm"], 1);

    Answer logout = peer.addon({{"cmd", "logout"}});
    EXPECT_EQ(logout.reply["success"], true);
    // The logout reply expired the cookie and the jar dropped it, so the next request goes out
    // without one and is answered as a guest's.
    EXPECT_TRUE(peer.cookies().empty());
    Answer afterLogout = peer.addon({{"cmd", "get_pms"}, {"folderid", "0"}});
    EXPECT_EQ(afterLogout.reply["success"], false);
    EXPECT_EQ(afterLogout.reply["message"], "You must be logged in to use private messages.");
}

// A wrong password, an unknown name and an empty password get the identical message, so the reply
// does not tell which part was wrong. The third case also shows that a name with an empty password
// is refused and not taken for a guest login.
TEST_F(DemoForumTest, WrongCredentialsAreRefusedWithoutASession) {
    struct Case {
        const char *name, *password;
    } cases[] = {{seed::MemberName, "wrong"}, {"nobody-by-this-name", Password}, {seed::MemberName, ""}};
    for (const Case& c : cases) {
        Peer peer(forum_->port());
        Answer answer = peer.addon({{"cmd", "login"}, {"username", c.name}, {"password", c.password}});
        EXPECT_EQ(answer.reply["success"], false) << c.name;
        EXPECT_EQ(answer.reply["message"], "Invalid user name or password.") << c.name;
        // A code marks refusals the client handles specially, such as 54 for a forum password and
        // 55 for messages switched off. A failed login carries none.
        EXPECT_FALSE(answer.reply.contains("code"));
        EXPECT_TRUE(answer.setCookies.empty()) << c.name;
    }
}

// The guard covers the forum and the threads in it, whether asked for by forum id or by thread id,
// and a wrong password gets the same code 54 as a missing one.
TEST_F(DemoForumTest, ProtectedForumAnswersCode54UntilItsPasswordIsGiven) {
    Peer guest = peer();
    std::string forum = std::to_string(seed::ProtectedForumID), thread = std::to_string(seed::ProtectedThreadID);

    Answer asked = guest.addon({{"cmd", "get_forum"}, {"forumid", forum}});
    EXPECT_EQ(asked.reply["success"], false);
    EXPECT_EQ(asked.reply["code"], 54);
    Answer wrong = guest.addon({{"cmd", "get_thread"}, {"threadid", thread}, {"password", "guess"}});
    EXPECT_EQ(wrong.reply["code"], 54);
    // Search does not reveal what the password guards.
    Answer search = guest.addon({{"cmd", "search"}, {"query", "rota"}});
    EXPECT_EQ(search.reply["data"]["total_threads"], 0);

    Answer given = guest.addon({{"cmd", "get_thread"}, {"threadid", thread}, {"password", ForumPassword}});
    ASSERT_EQ(given.reply["success"], true) << given.body;
    EXPECT_EQ(given.reply["data"]["title"], "Spring moderation rota");
    // The password is remembered for this session only.
    EXPECT_EQ(guest.addon({{"cmd", "get_forum"}, {"forumid", forum}}).reply["success"], true);
    // A new Peer has an empty jar, so the server cannot connect it with the password given above
    // and asks again.
    EXPECT_EQ(peer().addon({{"cmd", "get_forum"}, {"forumid", forum}}).reply["code"], 54);
}

// The seeded thread has 38 posts, which at 15 to a page makes pages of 15, 15 and 8. The page
// numbers and sizes expected below follow from that and change with the seed.
TEST_F(DemoForumTest, ThreadPagesFollowTheClientsPageChoices) {
    Peer demo = member();
    std::string thread = std::to_string(seed::LongThreadID);
    // The varying field is passed by name, so the same helper asks by page number or by post id.
    // It returns just the data part, so a refused request shows up as missing fields.
    auto load = [&](const std::string& field, const std::string& value) {
        httplib::Params fields{{"cmd", "get_thread"}, {"threadid", thread}, {"perpage", "15"}, {field, value}};
        return demo.addon(fields).reply["data"];
    };

    json first = load("page", "1");
    EXPECT_EQ(first["total_posts"], 38);
    EXPECT_EQ(first["posts"].size(), 15u);
    // The forum's title comes with the first post alone; the second has no such key.
    EXPECT_EQ(first["posts"][0]["forum_title"], "Woodworking");
    EXPECT_FALSE(first["posts"][1].contains("forum_title"));

    // The seeded member has read 30 posts: the first unread is the 31st.
    json unread = load("page", "7571719");
    // Two full pages hold the 30 posts already read, so the 31st opens page 3 and the post to
    // scroll to is the first one there.
    EXPECT_EQ(unread["page"], 3);
    EXPECT_EQ(unread["gotopostid"], unread["posts"][0]["post_id"]);

    json last = load("page", "9999999");
    // In a thread, a number past the end gives the last page with its 38 - 30 = 8 posts, whereas
    // the forum lists in the next test come back empty.
    EXPECT_EQ(last["page"], 3);
    EXPECT_EQ(last["posts"].size(), 8u);

    // Index 3 is the fourth post, which lies within the first 15, so asking for its id has to lead
    // back to page 1 and name that post as the target.
    json jump = load("postid", std::to_string(first["posts"][3]["post_id"].get<int>()));
    EXPECT_EQ(jump["page"], 1);
    EXPECT_EQ(jump["gotopostid"], first["posts"][3]["post_id"]);

    // Quotes, images and smilies arrive as the styled-text markup.
    std::string text;
    // The text of the three pages is joined before searching, so the checks do not depend on which
    // post holds which markup.
    for (const char* number : {"1", "2", "3"}) {
        json page = load("page", number);
        for (const json& post : page["posts"]) text += post["text"].get<std::string>();
    }
    EXPECT_NE(text.find("<div class=\"quoted1\">"), std::string::npos);
    EXPECT_NE(text.find("<img src=\"" + forum_->baseURL() + "/images/photo/"), std::string::npos);
    EXPECT_NE(text.find("<a href=\"https://example.org/"), std::string::npos);
    EXPECT_NE(text.find(":D"), std::string::npos);
}

// Page numbers are the client's to choose; one too large for the server's
// counters lists nothing rather than wrapping round to the first page.
TEST_F(DemoForumTest, PagesBeyondEveryCounterListNothing) {
    Peer demo = member();
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1 and show the first page, so the empty
    // list proves the number was not truncated. The positive total rules out a forum that is
    // simply empty.
    json forum = demo.addon({{"cmd", "get_forum"}, {"forumid", std::to_string(seed::WoodworkingForumID)},
                             {"page", "4294967297"}})
                     .reply["data"];
    EXPECT_GT(forum["total_threads"].get<int>(), 0);
    EXPECT_TRUE(forum["threads"].empty()) << forum["threads"].size();

    // (page - 1) * 4 is 2^64: zero, were it computed in 64 bits.
    const std::string wrapping = "4611686018427387905";
    json directory =
        demo.central({{"cmd", "get_forums"}, {"type", "popular"}, {"page", wrapping}, {"perpage", "4"}}).reply["data"];
    EXPECT_EQ(directory["total_forums"], 10);
    EXPECT_TRUE(directory["forums"].empty()) << directory["forums"].size();

    json found = demo.addon({{"cmd", "search"}, {"query", "the"}}).reply["data"];
    // Without any hits the empty page below would prove nothing, so the test stops here if the
    // search finds none.
    ASSERT_GT(found["total_threads"].get<int>(), 0) << found;
    json beyond = demo.addon({{"cmd", "search_searchid"}, {"searchid", std::to_string(found["searchid"].get<long long>())},
                              {"page", wrapping}, {"perpage", "4"}})
                      .reply["data"];
    EXPECT_TRUE(beyond["threads"].empty()) << beyond["threads"].size();

    // A search over more days than the clock has seen finds what a search
    // without a date limit finds.
    json always = demo.addon({{"cmd", "search"}, {"query", "the"}, {"searchdate", "106751991167301"}}).reply["data"];
    EXPECT_EQ(always["total_threads"], found["total_threads"]);
}

TEST_F(DemoForumTest, NotJSONModeSendsAnHTMLPageOnlyInItsScope) {
    // The third value is how many requests fail and the fourth the delay. A count of 0 sets no
    // limit, so it does not mean that nothing fails.
    forum_->setFailure({DemoForum::FailureKind::NotJSON, DemoForum::FailureScope::Forum, 0, 0});
    Peer guest = peer();
    Answer broken = guest.addon({{"cmd", "login"}});
    // The status stays 200, so a client has to notice the failure from the body, not from the HTTP
    // code.
    EXPECT_EQ(broken.status, 200);
    EXPECT_TRUE(broken.reply.is_null());
    EXPECT_NE(broken.body.find("<html>"), std::string::npos);
    EXPECT_EQ(broken.contentType.rfind("text/html", 0), 0u);
    // The central service is outside the Forum scope and goes on answering JSON while the failure
    // is active.
    EXPECT_EQ(guest.central({{"cmd", "get_forums"}, {"type", "new"}}).reply["success"], true);
}

TEST_F(DemoForumTest, DroppedConnectionSendsNothingAndCountedFailuresWearOff) {
    // With a count of 1 the first request uses up the failure and the second is served normally,
    // with no reset in between.
    forum_->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Everything, 1, 0});
    Peer guest = peer();
    Answer dropped = guest.addon({{"cmd", "login"}});
    EXPECT_EQ(dropped.status, 0) << dropped.body;
    // The single retry a screen makes gets through.
    EXPECT_EQ(guest.addon({{"cmd", "login"}}).reply["success"], true);
}

TEST_F(DemoForumTest, SlowModeHoldsTheReplyBack) {
    // The delay of 3000 ms is ten times the peer's 300 ms limit, so the read times out well before
    // the reply is due and post() reports status 0.
    forum_->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Central, 0, 3000});
    Peer impatient = peer();
    impatient.setReadTimeoutMs(300);
    EXPECT_EQ(impatient.central({{"cmd", "get_forums"}, {"type", "new"}}).status, 0);
    // The same impatient peer gets its login reply within 300 ms, because the addon path is not in
    // the Central scope.
    EXPECT_EQ(impatient.addon({{"cmd", "login"}}).reply["success"], true);
}

// The control path does over HTTP what setFailure() does in-process. An unknown kind is refused.
// The accepted command is itself answered in JSON, so the single failure is left for the next
// login, and the login after that works.
TEST_F(DemoForumTest, ControlPathSwitchesFailuresForOutOfProcessTests) {
    Peer peer(forum_->port());
    Answer bad = peer.post("/demo-control", {{"cmd", "fail"}, {"kind", "sideways"}});
    EXPECT_EQ(bad.reply["success"], false);
    EXPECT_EQ(peer.post("/demo-control", {{"cmd", "fail"}, {"kind", "not-json"}, {"count", "1"}}).reply["success"], true);
    EXPECT_TRUE(peer.addon({{"cmd", "login"}}).reply.is_null());
    EXPECT_EQ(peer.addon({{"cmd", "login"}}).reply["success"], true);
}

TEST_F(DemoForumTest, PollTakesOneVotePerMember) {
    // A server of its own: voting changes the seed.
    std::string folder = temporaryFolder();
    // Runs beside the shared server without a clash, since it has its own folder and its own
    // system-chosen port.
    DemoForum forum(testOptions(folder));
    ASSERT_FALSE(forum.start(0));
    Peer demo(forum.port()), guest(forum.port());
    demo.addon({{"cmd", "login"}, {"username", seed::MemberName}, {"password", Password}});
    std::string thread = std::to_string(seed::PollThreadID);

    json poll = demo.addon({{"cmd", "get_poll"}, {"threadid", thread}}).reply["data"];
    EXPECT_EQ(poll["canvote"], true);
    EXPECT_EQ(poll["total"], 7);
    ASSERT_EQ(poll["options"].size(), 5u);
    // The third option's id is read from the reply because ids are the server's to assign. The
    // vote is sent with this id, while the result is checked at index 2 again.
    int diamond = poll["options"][2]["optionid"];

    // Four votes that must fail surround the one that counts: a guest's, two choices at once, an
    // option that does not exist, and a repeat. The total going from 7 to just 8 shows that none
    // of them was recorded.
    EXPECT_EQ(guest.addon({{"cmd", "vote_poll"}, {"threadid", thread}, {"options", std::to_string(diamond)}})
                  .reply["success"],
              false);
    EXPECT_EQ(demo.addon({{"cmd", "vote_poll"}, {"threadid", thread}, {"options", "1,2"}}).reply["message"],
              "This poll allows only one choice.");
    EXPECT_EQ(demo.addon({{"cmd", "vote_poll"}, {"threadid", thread}, {"options", "99999"}}).reply["success"], false);
    EXPECT_EQ(demo.addon({{"cmd", "vote_poll"}, {"threadid", thread}, {"options", std::to_string(diamond)}})
                  .reply["success"],
              true);
    EXPECT_EQ(demo.addon({{"cmd", "vote_poll"}, {"threadid", thread}, {"options", std::to_string(diamond)}})
                  .reply["message"],
              "You have already voted in this poll.");

    poll = demo.addon({{"cmd", "get_poll"}, {"threadid", thread}}).reply["data"];
    EXPECT_EQ(poll["canvote"], false);
    EXPECT_EQ(poll["total"], 8);
    EXPECT_EQ(poll["options"][2]["votes"], 3);
    EXPECT_EQ(poll["options"][2]["voted"], true);
    // Stopped before the folder goes, since the database lies in it.
    forum.stop();
    std::filesystem::remove_all(folder);
}

TEST_F(DemoForumTest, CentralServiceKeepsPushAccountsAndReports) {
    std::string folder = temporaryFolder();
    DemoForum forum(testOptions(folder));
    ASSERT_FALSE(forum.start(0));
    Peer peer(forum.port());

    json created = peer.central({{"cmd", "push"}, {"username", "newcomer"}, {"password", "pw-1"},
                                 {"email", "newcomer@example.org"}, {"create", "1"},
                                 {"token", "<0a1b2c3d 4e5f6a7b>"}, {"active", "1"}}).reply;
    EXPECT_EQ(created["success"], true);
    EXPECT_EQ(created["data"]["verified"], false);
    // User names are unique regardless of case: "NEWCOMER" collides with the "newcomer" created
    // above.
    EXPECT_EQ(peer.central({{"cmd", "push"}, {"username", "NEWCOMER"}, {"password", "x"}, {"email", "a@b"},
                            {"create", "1"}}).reply["message"],
              "That user name is already taken.");
    EXPECT_EQ(peer.central({{"cmd", "getpush"}, {"username", "newcomer"}, {"password", "pw-1"}}).reply["data"]["verified"],
              false);
    // For getpush a wrong password shows as null data, while push answers a wrong password with
    // success false, as checked below.
    EXPECT_TRUE(peer.central({{"cmd", "getpush"}, {"username", "newcomer"}, {"password", "pw-2"}}).reply["data"].is_null());
    EXPECT_EQ(peer.central({{"cmd", "push"}, {"username", seed::PushAccountName}, {"password", Password}, {"token", "<00>"},
                            {"notices", "3"}, {"active", "1"}}).reply["data"]["verified"],
              true);
    EXPECT_EQ(peer.central({{"cmd", "push"}, {"username", seed::PushAccountName}, {"password", "nope"}}).reply["success"],
              false);

    EXPECT_EQ(peer.central({{"cmd", "report_unparsable"}, {"url", forum.baseURL() + AddonPath},
                            {"postdata", "cmd=login&password=(removed)"}, {"response", "<html>"}, {"version", "1.0"},
                            {"appname", "Zendrel"}}).reply["success"],
              true);
    // This is a copy of the list as it stands now, so it has to be fetched again after the next
    // report is sent.
    auto reports = forum.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].postData, "cmd=login&password=(removed)");
    EXPECT_EQ(reports[0].appName, "Zendrel");

    // A report carries a whole page as a URL-encoded form, far over 8 KB; a
    // reply too long to keep whole is cut between characters, never inside one.
    std::string accented = "a";
    // One byte plus 40000 two-byte characters makes 80001 bytes. The leading "a" puts the start of
    // each pair at an odd offset, so a cut at exactly 65536 bytes would split a character: 1 +
    // 32767 * 2 = 65535 is the longest whole prefix within 64 KB.
    for (int i = 0; i < 40000; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(peer.central({{"cmd", "report_unparsable"}, {"url", "u"}, {"postdata", "p"}, {"response", accented}})
                  .reply["success"],
              true);
    reports = forum.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_LE(reports[1].response.size(), 64u * 1024);
    // The lower bound ensures that the text was trimmed to about the limit and not dropped or cut
    // far too short.
    EXPECT_GT(reports[1].response.size(), 60u * 1024);
    // Compares the kept text with the same number of leading bytes of the original, so it must be
    // an unaltered prefix.
    EXPECT_EQ(accented.compare(0, reports[1].response.size(), reports[1].response), 0);
    // dump() throws on invalid UTF-8, which makes it a check that no half character is left at the
    // end.
    EXPECT_NO_THROW((void)json(reports[1].response).dump()) << "the kept text is no longer UTF-8";
    forum.stop();
    std::filesystem::remove_all(folder);
}

TEST_F(DemoForumTest, DirectoryListsForumsThatAnswerWithTheirOwnEngine) {
    Peer peer(forum_->port());
    json page = peer.central({{"cmd", "get_forums"}, {"type", "popular"}, {"page", "1"}, {"perpage", "4"}}).reply["data"];
    EXPECT_EQ(page["total_forums"], 10);
    ASSERT_EQ(page["forums"].size(), 4u);
    EXPECT_EQ(page["forums"][0]["forum_url"], forum_->baseURL());

    // Id 0 is the top of the directory: it lists the four categories and has no forums directly in
    // it.
    json category = peer.central({{"cmd", "get_forums"}, {"id", "0"}, {"sort", "name"}}).reply["data"];
    EXPECT_EQ(category["cats"].size(), 4u);
    EXPECT_EQ(category["total_forums"], 0);

    json found = peer.central({{"cmd", "search_forums"}, {"search", "Astronomers"}, {"page", "1"}}).reply["data"];
    ASSERT_EQ(found["forums"].size(), 1u);
    std::string site = found["forums"][0]["forum_url"];
    // The listed address must start with this server's own base, because the next step cuts that
    // part off and posts to the remaining path on the same port.
    ASSERT_EQ(site.rfind(forum_->baseURL(), 0), 0u);
    Answer login = peer.post(site.substr(forum_->baseURL().size()) + AddonPath, {{"cmd", "login"}});
    // One server hosts several forums: this one reports another engine and version than the forum
    // at the root, which answers as "vb41".
    EXPECT_EQ(login.reply["data"]["p"], "xen10");
    EXPECT_EQ(login.reply["data"]["v"], "1.1.0");

    httplib::Client icons("127.0.0.1", forum_->port());
    // The icon's id may come as a form field, as here, or in the query string, as in the request
    // for an unknown id below.
    auto icon = icons.Post("/central/icon.php", httplib::Params{{"id", std::to_string(found["forums"][0]["id"].get<int>())}});
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, so the comparison
    // skips the first byte.
    EXPECT_EQ(icon->body.substr(1, 3), "PNG");
    EXPECT_EQ(icons.Get("/central/icon.php?id=9999")->status, 404);
}

TEST(DemoForumOptionsTest, EngineMembersOnlyAndMessagesOffShapeTheReplies) {
    std::string folder = temporaryFolder();
    DemoForum::Options options = testOptions(folder);
    options.engine = "mybb16";
    options.addonVersion = "1.0.2";
    options.membersOnly = true;
    options.privateMessagesOff = true;
    DemoForum forum(options);
    ASSERT_FALSE(forum.start(0));
    Peer peer(forum.port());

    json guest = peer.addon({{"cmd", "login"}}).reply;
    // A members-only forum still answers a guest's login with its settings; this flag tells the
    // client to ask for credentials. Other commands are refused until then.
    EXPECT_EQ(guest["data"]["requires_authentication"], true);
    EXPECT_EQ(guest["p"], "mybb16");
    EXPECT_EQ(guest["v"], "1.0.2");
    EXPECT_EQ(peer.addon({{"cmd", "get_forum"}, {"index", "1"}}).reply["message"], "You must be logged in to use this forum.");

    // Logging in first matters for the last check: the refusal with code 55 is then due to
    // messages being switched off and not to a missing login.
    peer.addon({{"cmd", "login"}, {"username", seed::MemberName}, {"password", Password}});
    EXPECT_EQ(peer.addon({{"cmd", "get_forum"}, {"index", "1"}}).reply["success"], true);
    json messages = peer.addon({{"cmd", "get_pm_folders"}}).reply;
    EXPECT_EQ(messages["success"], false);
    EXPECT_EQ(messages["code"], 55);
    forum.stop();
    std::filesystem::remove_all(folder);
}

TEST(DemoForumOptionsTest, SessionsSurviveARestartAndUnknownEnginesAreRefused) {
    std::string folder = temporaryFolder();
    DemoForum::Options options = testOptions(folder);
    std::string cookie;
    {
        // The enclosing block destroys this server before the second one opens the same folder, so
        // the session can have come only from what was stored on disk.
        DemoForum forum(options);
        ASSERT_FALSE(forum.start(0));
        Peer peer(forum.port());
        peer.addon({{"cmd", "login"}, {"username", seed::ModeratorName}, {"password", Password}});
        ASSERT_EQ(peer.cookies().count("zdsession"), 1u);
        // Copied out because the peer and its jar end with the block.
        cookie = peer.cookies().at("zdsession");
    }
    DemoForum again(options);
    ASSERT_FALSE(again.start(0));
    // A bare client is used because a Peer's jar can be filled only by a server's reply, and here
    // the old cookie has to be sent by hand.
    httplib::Client client("127.0.0.1", again.port());
    auto reply = client.Post(AddonPath, httplib::Headers{{"Cookie", "zdsession=" + cookie}},
                             httplib::Params{{"cmd", "get_thread"}, {"threadid", std::to_string(seed::MemberThreadID)}});
    ASSERT_TRUE(reply);
    json thread = json::parse(reply->body);
    EXPECT_EQ(thread["data"]["mod"], 127);
    EXPECT_EQ(thread["data"]["posts"][0]["canedit"], true); // moderators may edit anyone's post
    again.stop();

    // The constructor accepts an engine it does not know; the refusal comes from start(), with an
    // error that names the value.
    options.engine = "vb99";
    DemoForum unknown(options);
    auto error = unknown.start(0);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("vb99"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST_F(DemoForumTest, TheCollectorAcknowledgesHitsAndShowsThemEscaped) {
    // The server is shared, and the count of one hit expected below holds only if earlier hits are
    // cleared first.
    forum_->clearCollectorHits();
    httplib::Client collector("127.0.0.1", forum_->collectorPort());
    // Stops the client from encoding the address itself, so the angle brackets and the %2F arrive
    // exactly as written here.
    collector.set_url_encode(false);
    auto hit = collector.Get("/__an.gif?anp=%2Fforum%2F1&anac=<script>x</script>");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->status, 200);
    EXPECT_EQ(hit->get_header_value("Content-Type"), "image/gif");
    EXPECT_EQ(collector.Get("/elsewhere")->status, 404);

    auto hits = forum_->collectorHits();
    // The request for /elsewhere got a 404 and left no entry, so just the one hit remains.
    ASSERT_EQ(hits.size(), 1u);
    // The query is stored as received, neither decoded nor escaped. Escaping happens when the page
    // shows it, so the page must contain &lt;script&gt; and no script tag at all.
    EXPECT_EQ(hits[0].query, "anp=%2Fforum%2F1&anac=<script>x</script>");

    httplib::Client site("127.0.0.1", forum_->port());
    auto page = site.Get("/collector");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("anac=&lt;script&gt;x&lt;/script&gt;"), std::string::npos) << page->body;
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
}


TEST(DemoForumForumList, NewThreadsFollowTheForumsPrefixRulesAndMarkReadClearsUnread) {
    // A server of its own: posting changes the seed.
    std::string folder = temporaryFolder();
    DemoForum::Options options = testOptions(folder);
    options.controlPath = true;
    DemoForum forum(options);
    ASSERT_FALSE(forum.start(0));
    Peer demo(forum.port()), guest(forum.port());
    demo.addon({{"cmd", "login"}, {"username", seed::MemberName}, {"password", Password}});

    // One attempt to start a thread and whether it should be accepted. The peer is held by pointer
    // so that the cases use the two sessions already open. The cases rely on the seed: forum 6
    // offers prefixes, 7 requires one, 9 has none, 4 is a category and 12 is locked.
    struct Case {
        const char* what;
        Peer* peer;
        httplib::Params fields;
        bool accepted;
    };
    const Case cases[] = {
        {"a guest", &guest, {{"forumid", "6"}, {"subject", "Hi"}, {"message", "Text"}}, false},
        {"optional prefix left out", &demo, {{"forumid", "6"}, {"subject", "Plain"}, {"message", "Text"}}, true},
        {"optional prefix given", &demo, {{"forumid", "6"}, {"subject", "Asked"}, {"message", "T"}, {"prefixid", "1"}}, true},
        {"required prefix missing", &demo, {{"forumid", "7"}, {"subject", "No prefix"}, {"message", "Text"}}, false},
        {"required prefix given", &demo, {{"forumid", "7"}, {"subject", "Done"}, {"message", "T"}, {"prefixid", "2"}}, true},
        {"unknown prefix", &demo, {{"forumid", "7"}, {"subject", "Odd"}, {"message", "T"}, {"prefixid", "9"}}, false},
        {"no prefixes offered", &demo, {{"forumid", "9"}, {"subject", "Odd"}, {"message", "T"}, {"prefixid", "1"}}, false},
        {"a category", &demo, {{"forumid", "4"}, {"subject", "Hi"}, {"message", "Text"}}, false},
        {"blank subject", &demo, {{"forumid", "6"}, {"subject", "  "}, {"message", "Text"}}, false},
        {"locked forum", &demo, {{"forumid", "12"}, {"subject", "Hi"}, {"message", "Text"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const, so the command is added to a copy.
        httplib::Params fields = c.fields;
        fields.emplace("cmd", "post_message");
        json reply = c.peer->addon(fields).reply;
        EXPECT_EQ(reply["success"], c.accepted) << reply.dump();
    }
    json threads = demo.addon({{"cmd", "get_forum"}, {"forumid", "7"}}).reply["data"];
    EXPECT_EQ(threads["prefixrequired"], true);
    // The thread "Done", posted above with prefix 2, now heads the list, and its prefix is given
    // by title, not by id.
    EXPECT_EQ(threads["threads"][0]["prefix"], "Finished");
    EXPECT_EQ(demo.addon({{"cmd", "get_forum"}, {"forumid", "9"}}).reply["data"]["prefixes"].size(), 0u);

    // Marking the whole site read leaves nothing unread.
    auto unread = [&](const char* forumID) {
        int count = 0;
        // Copied into a variable because the reply is a temporary, which would be gone by the time
        // the loop reads it.
        const json list = demo.addon({{"cmd", "get_forum"}, {"forumid", forumID}}).reply["data"]["threads"];
        for (const json& thread : list) count += thread["new_posts"].get<int>();
        return count;
    };
    // Makes sure forum 8 has something unread to begin with; otherwise the zero expected at the
    // end would prove nothing.
    ASSERT_GT(unread("8"), 0);
    EXPECT_EQ(guest.addon({{"cmd", "mark_read"}}).reply["success"], false);
    // With a forum id just that forum is marked, so forum 8 stays unread until the same command is
    // sent without an id.
    EXPECT_EQ(demo.addon({{"cmd", "mark_read"}, {"forumid", "6"}}).reply["success"], true);
    EXPECT_EQ(unread("6"), 0);
    EXPECT_GT(unread("8"), 0);
    EXPECT_EQ(demo.addon({{"cmd", "mark_read"}}).reply["success"], true);
    EXPECT_EQ(unread("8"), 0);

    // The log of requests keeps the fields, never a password.
    json logged = demo.post("/demo-control", {{"cmd", "requests"}}).reply["data"];
    ASSERT_TRUE(logged.is_array());
    EXPECT_EQ(logged[0]["cmd"], "login");
    EXPECT_EQ(logged[0]["password"], "(removed)");
    EXPECT_EQ(logged[0]["username"], seed::MemberName);
    // The last entry is the get_forum sent by unread("8"), so the control request that fetches the
    // log does not show up at its end.
    EXPECT_EQ(logged.back()["cmd"], "get_forum");
    std::filesystem::remove_all(folder);
}

TEST_F(DemoForumTest, ForumIconsAndTheHouseAdAreServed) {
    httplib::Client client("127.0.0.1", forum_->port());
    auto icon = client.Get("/zendrel/icons/woodworking.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");
    for (const char* refused : {"/zendrel/icons/../../etc/passwd", "/zendrel/icons/a%2Fb.png", "/zendrel/ad.php?p=x"}) {
        auto answer = client.Get(refused);
        // Either outcome counts as refused: no reply at all, or a 404.
        EXPECT_TRUE(!answer || answer->status == 404) << refused;
    }
    auto ad = client.Get("/zendrel/ad.php?p=fb");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->status, 200);
    // The ad has to offer both kinds of link, one in the zd scheme and one ordinary web link back
    // to this machine.
    EXPECT_NE(ad->body.find("href=\"zd://threadTableView/"), std::string::npos);
    EXPECT_NE(ad->body.find("href=\"http://127.0.0.1:"), std::string::npos);
    json index = peer().addon({{"cmd", "get_forum"}, {"index", "1"}}).reply["data"]["forums"];
    int withIcons = 0;
    // Forums without an icon leave the key out, so counting the records that contain it gives the
    // number with icons.
    for (const json& record : index) withIcons += record.contains("icon") ? 1 : 0;
    EXPECT_EQ(withIcons, 2);
}

} // namespace
} // namespace zd
