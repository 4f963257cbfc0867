// Challenges from loopback servers: Basic and Digest, a proxy that answers
// 407, credentials that keep being refused, schemes the client cannot
// speak, and where credentials may and may not go.
#include "net/NKNetworkQueue.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/Crypto.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <map>

using namespace zd;
using namespace zd::test;

namespace {

std::string sha256Hex(const std::string& text) { return Crypto::sha256Hex(text); }

std::string base64(const std::string& text) { return NKHTTPRequest::base64forData(Data(text.begin(), text.end())); }

// The parameters of an "Authorization: Digest ..." field.
std::map<std::string, std::string> digestParams(std::string field) {
    std::map<std::string, std::string> params;
    if (!field.starts_with("Digest ")) return params;
    size_t i = 7;
    while (i < field.size()) {
        while (i < field.size() && (field[i] == ' ' || field[i] == ',')) ++i;
        size_t eq = field.find('=', i);
        if (eq == std::string::npos) break;
        std::string name = field.substr(i, eq - i);
        i = eq + 1;
        std::string value;
        if (field[i] == '"') {
            size_t end = field.find('"', i + 1);
            value = field.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = field.find(',', i);
            if (end == std::string::npos) end = field.size();
            value = field.substr(i, end - i);
            i = end;
        }
        params[name] = value;
    }
    return params;
}

// What a server expects in "response", computed the way the RFC's examples are.
std::string expectedDigest(std::map<std::string, std::string> p, const std::string& method,
                           const std::string& password) {
    bool sha = p["algorithm"].starts_with("SHA-256");
    auto H = [&](const std::string& s) { return sha ? sha256Hex(s) : Crypto::md5Hex(s); };
    std::string ha1 = H(p["username"] + ":" + p["realm"] + ":" + password);
    if (p["algorithm"].ends_with("-sess")) ha1 = H(ha1 + ":" + p["nonce"] + ":" + p["cnonce"]);
    std::string ha2 = H(method + ":" + p["uri"]);
    return H(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
}

// A server area behind a login: Basic or Digest with the given algorithm.
Handler protectedArea(std::string scheme, std::string algorithm = "MD5", std::string password = "Circle of Life") {
    return [=](const RecordedRequest& r) {
        std::string authorization = r.headers.value("Authorization").value_or("");
        bool ok = false;
        if (scheme == "Basic") {
            ok = authorization == "Basic " + base64("Mufasa:" + password);
        } else {
            auto p = digestParams(authorization);
            ok = !p.empty() && p["username"] == "Mufasa" && p["uri"] == r.target && p["nonce"] == "n0nce" &&
                 p["algorithm"] == algorithm && p["response"] == expectedDigest(p, r.method, password);
        }
        if (ok) return Reply::text("welcome");
        Reply reply = Reply::text("who are you?");
        reply.status = 401;
        if (scheme == "Basic") {
            reply.headers.add("WWW-Authenticate", "Basic realm=\"forum\"");
        } else {
            reply.headers.add("WWW-Authenticate", "Digest realm=\"forum\", qop=\"auth\", algorithm=" + algorithm +
                                                      ", nonce=\"n0nce\", opaque=\"op\"");
        }
        return reply;
    };
}

class AuthenticationTest : public ::testing::Test {
protected:
    void SetUp() override { NKHTTPRequest::clearSession(); }
    void TearDown() override { NKHTTPRequest::setAuthenticationDialogPresenter(nullptr); }
};

// A delegate that answers each question from a list of passwords, then
// cancels.
class AnsweringDelegate : public RecordingDelegate, public NKHTTPAuthenticationDelegate {
public:
    std::vector<std::string> passwords;
    int asked = 0;
    bool proxy = false;

    void authenticationNeededForRequest(NKHTTPRequest& request) override { answer(request); }
    void proxyAuthenticationNeededForRequest(NKHTTPRequest& request) override { answer(request); }

private:
    void answer(NKHTTPRequest& request) {
        if (asked >= static_cast<int>(passwords.size())) {
            ++asked;
            request.cancelAuthentication();
            return;
        }
        if (proxy) {
            request.setProxyUsername("Mufasa");
            request.setProxyPassword(passwords[static_cast<size_t>(asked++)]);
        } else {
            request.setUsername("Mufasa");
            request.setPassword(passwords[static_cast<size_t>(asked++)]);
        }
        request.retryUsingSuppliedCredentials();
    }
};

} // namespace

// The verifier above reproduces the RFC's own worked examples, so the
// server's judgement below can be trusted.
TEST(DigestVerifier, MatchesTheWorkedExamples) {
    std::map<std::string, std::string> p = {{"username", "Mufasa"},
                                            {"realm", "http-auth@example.org"},
                                            {"uri", "/dir/index.html"},
                                            {"nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"},
                                            {"nc", "00000001"},
                                            {"cnonce", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"},
                                            {"qop", "auth"},
                                            {"algorithm", "MD5"}};
    EXPECT_EQ(expectedDigest(p, "GET", "Circle of Life"), "8ca523f5e9506fed4657c9700eebdbec");
    p["algorithm"] = "SHA-256";
    EXPECT_EQ(expectedDigest(p, "GET", "Circle of Life"),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
}

TEST_F(AuthenticationTest, AnswersEachSchemeAfterTheChallenge) {
    struct Case {
        const char* scheme;
        const char* algorithm;
    };
    for (Case c : {Case{"Basic", ""}, Case{"Digest", "MD5"}, Case{"Digest", "SHA-256"}, Case{"Digest", "MD5-sess"},
                   Case{"Digest", "SHA-256-sess"}}) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.algorithm);
        TestHTTPServer server;
        server.route("/private", protectedArea(c.scheme, c.algorithm));
        auto request = NKHTTPRequest::requestWithURL(*URL::parse(server.url("/private?page=2")));
        request->setUsername("Mufasa");
        request->setPassword("Circle of Life");
        request->setShouldPresentCredentialsBeforeChallenge(false);
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
        EXPECT_EQ(bodyOf(*request), "welcome");
        EXPECT_EQ(request->authenticationScheme(), c.scheme);
        EXPECT_EQ(request->authenticationRealm(), "forum");
        EXPECT_EQ(request->authenticationRetryCount(), 1);
        EXPECT_EQ(server.requestCount(), 2u);
    }
}

TEST_F(AuthenticationTest, PrefersTheStrongestOfferedScheme) {
    TestHTTPServer server;
    Handler sha = protectedArea("Digest", "SHA-256");
    server.route("/private", [&](const RecordedRequest& r) {
        Reply reply = sha(r);
        if (reply.status == 401) {
            HTTPHeaders offered;
            offered.add("WWW-Authenticate", "Basic realm=\"forum\"");
            offered.add("WWW-Authenticate", "Digest realm=\"forum\", qop=\"auth\", algorithm=MD5, nonce=\"n0nce\"");
            offered.add("WWW-Authenticate", *reply.headers.value("WWW-Authenticate"));
            reply.headers = offered;
        }
        return reply;
    });
    auto request = requestFor(server, "/private");
    request->setUsername("Mufasa");
    request->setPassword("Circle of Life");
    request->setShouldPresentCredentialsBeforeChallenge(false);
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_EQ(bodyOf(*request), "welcome");
}

TEST_F(AuthenticationTest, CredentialsInTheURLComeBeforeTheRequestsOwn) {
    TestHTTPServer server;
    server.route("/private", protectedArea("Digest"));
    std::string url = server.url("/private");
    url.insert(url.find("//") + 2, "Mufasa:Circle%20of%20Life@");
    auto request = NKHTTPRequest::requestWithURL(*URL::parse(url));
    request->setUsername("Mufasa");
    request->setPassword("wrong");
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
    EXPECT_EQ(bodyOf(*request), "welcome");
}

TEST_F(AuthenticationTest, WhatWorkedIsSentFirstToTheSameServerAfterwards) {
    TestHTTPServer server;
    server.route("/private", protectedArea("Digest", "SHA-256"));
    server.route("/other", protectedArea("Digest", "SHA-256"));
    auto first = requestFor(server, "/private");
    first->setUsername("Mufasa");
    first->setPassword("Circle of Life");
    first->startSynchronous();
    ASSERT_FALSE(first->error());
    ASSERT_EQ(server.requestCount(), 2u);

    // No credentials of its own: the session's go out before any challenge.
    auto second = requestFor(server, "/other");
    second->startSynchronous();
    ASSERT_FALSE(second->error());
    EXPECT_EQ(server.requestCount(), 3u);

    NKHTTPRequest::clearSession();
    auto third = requestFor(server, "/other");
    third->startSynchronous();
    ASSERT_TRUE(third->error());
    EXPECT_EQ(third->error()->code(), NKAuthenticationErrorType);
}

TEST_F(AuthenticationTest, BasicCredentialsThatMetNoChallengeAreRememberedForTheServer) {
    TestHTTPServer server;
    server.route("/open", [](const RecordedRequest&) { return Reply::text("open"); });
    auto first = requestFor(server, "/open");
    first->setUsername("Mufasa");
    first->setPassword("Circle of Life");
    first->startSynchronous();
    EXPECT_EQ(server.lastRequest().headers.value("Authorization"), "Basic TXVmYXNhOkNpcmNsZSBvZiBMaWZl");

    auto second = requestFor(server, "/open");
    second->startSynchronous();
    EXPECT_EQ(server.lastRequest().headers.value("Authorization"), "Basic TXVmYXNhOkNpcmNsZSBvZiBMaWZl");

    TestHTTPServer elsewhere;
    elsewhere.route("/open", [](const RecordedRequest&) { return Reply::text("open"); });
    requestFor(elsewhere, "/open")->startSynchronous();
    EXPECT_FALSE(elsewhere.lastRequest().headers.contains("Authorization"));
}

TEST_F(AuthenticationTest, RefusedCredentialsEndTheRequestOnceEverySourceIsSpent) {
    for (const char* scheme : {"Basic", "Digest"}) {
        SCOPED_TRACE(scheme);
        TestHTTPServer server;
        server.route("/private", protectedArea(scheme, "MD5", "another password"));
        auto request = requestFor(server, "/private");
        request->setUsername("Mufasa");
        request->setPassword("Circle of Life");
        request->startSynchronous();
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code(), NKAuthenticationErrorType);
        EXPECT_LE(server.requestCount(), 3u);
        EXPECT_TRUE(NKHTTPRequest::sessionCredentialsStore().empty());
    }
}

TEST_F(AuthenticationTest, WithoutCredentialsOrSomeoneToAskTheChallengeFails) {
    TestHTTPServer server;
    server.route("/private", protectedArea("Basic"));
    auto request = requestFor(server, "/private");
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKAuthenticationErrorType);
    EXPECT_EQ(request->error()->localizedDescription(), "Authentication needed");
}

TEST_F(AuthenticationTest, UnspokenOrUnreadableChallengesFailInsteadOfHanging) {
    struct Case {
        const char* challenge;
        int code;
    };
    for (Case c : {Case{"NTLM", NKAuthenticationErrorType}, Case{"Negotiate", NKAuthenticationErrorType},
                   Case{"", NKInternalErrorWhileApplyingCredentialsType}}) {
        SCOPED_TRACE(c.challenge);
        TestHTTPServer server;
        server.route("/private", [&](const RecordedRequest&) {
            Reply reply = Reply::text("no");
            reply.status = 401;
            if (*c.challenge) reply.headers.add("WWW-Authenticate", c.challenge);
            return reply;
        });
        auto request = requestFor(server, "/private");
        request->setUsername("Mufasa");
        request->setPassword("Circle of Life");
        request->setShouldPresentCredentialsBeforeChallenge(false);
        auto delegate = runAsynchronously(request, 5);
        ASSERT_TRUE(delegate->done());
        ASSERT_TRUE(delegate->failure);
        EXPECT_EQ(delegate->failure->code(), c.code);
    }
}

TEST_F(AuthenticationTest, TheDelegateIsAskedUntilItGivesUp) {
    TestHTTPServer server;
    server.route("/private", protectedArea("Digest", "SHA-256"));
    struct Case {
        std::vector<std::string> passwords;
        bool succeeds;
        int asked;
    };
    for (const Case& c : {Case{{"Circle of Life"}, true, 1}, Case{{"wrong", "Circle of Life"}, true, 2},
                          Case{{"wrong", "still wrong"}, false, 3}}) {
        NKHTTPRequest::clearSession();
        auto delegate = make<AnsweringDelegate>();
        delegate->passwords = c.passwords;
        auto request = requestFor(server, "/private");
        request->setDelegate(delegate);
        request->startAsynchronous();
        ASSERT_TRUE(runMainLoopUntil([&] { return delegate->done(); }));
        EXPECT_EQ(delegate->count("finished"), c.succeeds ? 1u : 0u);
        EXPECT_EQ(delegate->asked, c.asked);
        EXPECT_TRUE(delegate->allOnMainThread);
        if (!c.succeeds) {
            EXPECT_EQ(delegate->failure->code(), NKAuthenticationErrorType);
        }
    }
}

TEST_F(AuthenticationTest, AQueuePassesTheQuestionToItsDelegate) {
    TestHTTPServer server;
    server.route("/private", protectedArea("Basic"));
    auto delegate = make<AnsweringDelegate>();
    delegate->passwords = {"Circle of Life"};
    auto queue = NKNetworkQueue::queue();
    queue->setDelegate(delegate);
    auto request = requestFor(server, "/private");
    queue->addOperation(request);
    queue->go();
    // Not complete(): that holds between the challenge's reply and the
    // question reaching the main thread.
    ASSERT_TRUE(runMainLoopUntil([&] { return request->isFinished(); }));
    EXPECT_FALSE(request->error());
    EXPECT_EQ(delegate->asked, 1);

    // A queue whose delegate does not answer such questions says so.
    auto silent = NKNetworkQueue::queue();
    auto plain = make<RecordingDelegate>();
    silent->setDelegate(plain);
    NKHTTPRequest::clearSession();
    auto unanswered = requestFor(server, "/private");
    silent->addOperation(unanswered);
    silent->go();
    ASSERT_TRUE(runMainLoopUntil([&] { return unanswered->isFinished(); }));
    ASSERT_TRUE(unanswered->error());
    EXPECT_EQ(unanswered->error()->code(), NKAuthenticationErrorType);
}

TEST_F(AuthenticationTest, CredentialsDoNotFollowARedirectToAnotherOrigin) {
    TestHTTPServer other;
    other.route("/landing", [](const RecordedRequest&) { return Reply::text("landed"); });
    TestHTTPServer server;
    server.route("/private", [&](const RecordedRequest& r) {
        if (!r.headers.contains("Authorization")) return protectedArea("Basic")(r);
        return Reply::redirect(302, other.url("/landing"));
    });
    auto request = requestFor(server, "/private");
    request->setUsername("Mufasa");
    request->setPassword("Circle of Life");
    request->setShouldPresentCredentialsBeforeChallenge(false);
    request->startSynchronous();
    ASSERT_FALSE(request->error());
    EXPECT_EQ(bodyOf(*request), "landed");
    EXPECT_FALSE(other.lastRequest().headers.contains("Authorization"));
}

TEST_F(AuthenticationTest, AProxyThatAsksGetsItsOwnCredentials) {
    TestHTTPServer proxy;
    std::atomic<int> refused = 0;
    proxy.setFallback([&](const RecordedRequest& r) {
        if (r.headers.value("Proxy-Authorization") == "Basic TXVmYXNhOkNpcmNsZSBvZiBMaWZl")
            return Reply::text("through " + r.target);
        ++refused;
        Reply reply = Reply::text("proxy says no");
        reply.status = 407;
        reply.headers.add("Proxy-Authenticate", "Basic realm=\"gateway\"");
        return reply;
    });
    auto request = NKHTTPRequest::requestWithURL(*URL::parse("http://forum.invalid/index"));
    request->setProxyHost("127.0.0.1");
    request->setProxyPort(proxy.port());
    request->setProxyUsername("Mufasa");
    request->setProxyPassword("Circle of Life");
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
    EXPECT_EQ(bodyOf(*request), "through http://forum.invalid/index");
    EXPECT_EQ(request->proxyAuthenticationScheme(), "Basic");
    EXPECT_EQ(request->proxyAuthenticationRealm(), "gateway");
    EXPECT_EQ(refused, 1);

    // The next request through the same proxy sends what worked at once.
    auto next = NKHTTPRequest::requestWithURL(*URL::parse("http://forum.invalid/other"));
    next->setProxyHost("127.0.0.1");
    next->setProxyPort(proxy.port());
    next->startSynchronous();
    ASSERT_FALSE(next->error());
    EXPECT_EQ(refused, 1);
}

TEST(DigestAuthentication, OnlyAQopListHoldingAuthItselfIsSpoken) {
    struct Case {
        const char* qop;
        bool supported;
    } cases[] = {
        {"qop=\"auth\"", true},         {"qop=\"auth-int, auth\"", true}, {"qop=\"AUTH\"", true},
        {"qop=\"auth-int\"", false},    {"qop=\"auth-conf\"", false},     {"qop=\"authx\"", false},
        {"qop=\"\"", false},            {"realm=\"no qop\"", true},
    };
    for (const Case& c : cases) {
        HTTPHeaders headers;
        headers.add("WWW-Authenticate", std::string("Digest nonce=\"abc\", ") + c.qop);
        auto authentication =
            HTTPAuthentication::fromResponse(HTTPMessage::response(401, "HTTP/1.1 401", HTTPVersion::V1_1, headers));
        ASSERT_TRUE(authentication) << c.qop;
        EXPECT_EQ(authentication->isSupported(), c.supported) << c.qop;
    }

    // What the challenge carried never ends the answer's header line early.
    HTTPHeaders headers;
    headers.add("WWW-Authenticate", std::string("Digest realm=\"a\r\nX-Evil: 1\", nonce=\"n\r\", qop=\"auth\""));
    auto authentication =
        HTTPAuthentication::fromResponse(HTTPMessage::response(401, "HTTP/1.1 401", HTTPVersion::V1_1, headers));
    ASSERT_TRUE(authentication);
    HTTPMessage message = HTTPMessage::request("GET", *URL::parse("http://127.0.0.1/t"));
    ASSERT_TRUE(authentication->apply(message, "ann", "secret"));
    EXPECT_EQ(message.headers()["Authorization"].find_first_of("\r\n"), std::string::npos);
}

// Blanks may stand around "=" and around "," in a challenge; the answer is
// the one the tightly written challenge gets.
TEST(HTTPChallenge, BlanksAroundEqualsAndCommasReadAsWithout) {
    struct Case {
        const char* field;
        const char* scheme;
        const char* realm;
        bool supported;
    } cases[] = {
        {"Digest realm = \"r\", nonce = \"n\"", "Digest", "r", true},
        {"Digest realm=\"r\" ,nonce=\"n\" , qop = \"auth\"", "Digest", "r", true},
        {"Digest realm\t=\t\"r\",\tnonce=n\t,\talgorithm=MD5\t", "Digest", "r", true},
        {"Digest nonce=n, algorithm=SHA-256\t, realm=r", "Digest", "r", true},
        {"Basic realm = \"Forum\"", "Basic", "Forum", true},
        {"Basic realm= Forum , charset = \"UTF-8\"", "Basic", "Forum", true},
        {"Newauth realm = \"apps\", type = 1, Basic realm = \"simple\"", "Basic", "simple", true},
        {"Negotiate abc== , Basic realm = \"after\"", "Basic", "after", true},
        {"Negotiate YIIabc", "Negotiate", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        HTTPHeaders headers;
        headers.add("WWW-Authenticate", c.field);
        auto authentication =
            HTTPAuthentication::fromResponse(HTTPMessage::response(401, "HTTP/1.1 401", HTTPVersion::V1_1, headers));
        ASSERT_TRUE(authentication);
        EXPECT_EQ(authentication->scheme(), c.scheme);
        EXPECT_EQ(authentication->realm(), c.realm);
        EXPECT_EQ(authentication->isSupported(), c.supported);
        HTTPMessage message = HTTPMessage::request("GET", *URL::parse("http://127.0.0.1/t"));
        EXPECT_EQ(authentication->apply(message, "ann", "secret"), c.supported);
        if (c.supported && std::string(c.scheme) == "Digest") {
            EXPECT_NE(message.headers()["Authorization"].find(", nonce=\"n\""), std::string::npos);
        }
    }
}

// One Digest answer in the session store serves requests on several
// threads: every answer must carry a nonce count of its own.
TEST(DigestAuthentication, ConcurrentAnswersTakeDistinctNonceCounts) {
    HTTPHeaders headers;
    headers.add("WWW-Authenticate", "Digest realm=\"forum\", nonce=\"abc\", qop=\"auth\", algorithm=SHA-256");
    auto authentication =
        HTTPAuthentication::fromResponse(HTTPMessage::response(401, "HTTP/1.1 401", HTTPVersion::V1_1, headers));
    ASSERT_TRUE(authentication);

    constexpr int threads = 8, answersEach = 200;
    std::vector<std::vector<std::string>> counts(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < answersEach; ++i) {
                HTTPMessage message = HTTPMessage::request("GET", *URL::parse("http://127.0.0.1/t"));
                ASSERT_TRUE(authentication->apply(message, "ann", "secret"));
                std::string value = message.headers()["Authorization"];
                size_t at = value.find("nc=");
                ASSERT_NE(at, std::string::npos);
                counts[t].push_back(value.substr(at + 3, 8));
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::set<std::string> distinct;
    for (const auto& list : counts) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads * answersEach));
}
