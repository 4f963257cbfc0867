// Requests whose proxy comes from an auto-configuration script.
#include "net/NKHTTPRequest.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// Gives each test an empty folder for its script files. gtest builds a new fixture object per
// test, so the folder name and the counter start afresh every time.
class ProxyScript : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(FileManager::createDirectory(folder, true)); }
    void TearDown() override { FileManager::removeItem(folder); }

    URL scriptAt(const std::string& text) {
        std::string path = Paths::join(folder, "proxy-" + std::to_string(++scripts) + ".pac");
        EXPECT_TRUE(FileManager::writeAtomically(path, text));
        return *URL::parse("file://" + path);
    }

    std::string folder = FileManager::uniqueTemporaryPath("proxy-script");
    int scripts = 0;
};

} // namespace

TEST_F(ProxyScript, TheScriptsProxyCarriesTheRequest) {
    TestHTTPServer proxy;
    proxy.setFallback([](const RecordedRequest& r) { return Reply::text("via proxy for " + r.target); });
    auto request = NKHTTPRequest::requestWithURL(*URL::parse("http://forum.invalid/page"));
    // Names under .invalid do not resolve, so the page can only arrive through the proxy that the
    // script names.
    request->setPACurl(scriptAt("function FindProxyForURL(url, host) {\n"
                                "  if (dnsDomainIs(host, '.invalid')) return 'PROXY 127.0.0.1:" +
                                std::to_string(proxy.port()) + "; DIRECT';\n  return 'DIRECT';\n}"));
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();
    // A client asks a plain HTTP proxy for the whole address, not just the path, which is why the
    // target holds scheme and host.
    EXPECT_EQ(bodyOf(*request), "via proxy for http://forum.invalid/page");
    EXPECT_EQ(request->proxyHost(), "127.0.0.1");
    EXPECT_EQ(request->proxyPort(), proxy.port());
}

TEST_F(ProxyScript, AMissingScriptGoesDirectlyAndAFailingOneFailsTheRequest) {
    TestHTTPServer server;
    server.route("/page", [](const RecordedRequest&) { return Reply::text("direct"); });
    struct Case {
        URL script;
        bool fails;
    };
    // The first two scripts can be read but fail when run, one by looping without end and one by
    // calling an undefined function. The last two cannot be fetched at all, which counts as having
    // no proxy.
    const Case cases[] = {
        {scriptAt("function FindProxyForURL(url, host) { while (true) {} }"), true},
        {scriptAt("function FindProxyForURL(url, host) { return undefinedHelper(host); }"), true},
        {*URL::parse("file://" + folder + "/no-such.pac"), false},
        {*URL::parse(server.url("/no-such.pac")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.absoluteString());
        auto request = requestFor(server, "/page");
        request->setPACurl(c.script);
        request->startSynchronous();
        EXPECT_TRUE(request->proxyHost().empty());
        if (c.fails) {
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->code(), 6);
            // The count covers the server's whole life, and the direct cases add to it, so the
            // failing cases must stay first in the table.
            EXPECT_EQ(server.requestCount(), 0u);
        } else {
            ASSERT_FALSE(request->error()) << request->error()->description();
            EXPECT_EQ(bodyOf(*request), "direct");
        }
    }
}

TEST_F(ProxyScript, ASlowScriptHoldsOnlyItsOwnRequest) {
    TestHTTPServer server;
    server.route("/page", [](const RecordedRequest&) { return Reply::text("direct"); });
    server.route("/slow.pac", [](const RecordedRequest&) {
        Reply reply = Reply::text("function FindProxyForURL(url, host) { return 'DIRECT'; }",
                                  "application/x-ns-proxy-autoconfig");
        reply.headerDelay = 3;
        return reply;
    });
    auto waiting = requestFor(server, "/page");
    waiting->setPACurl(*URL::parse(server.url("/slow.pac")));
    auto waitingDelegate = make<RecordingDelegate>();
    waiting->setDelegate(waitingDelegate);
    waiting->startAsynchronous();
    // The one request seen here is the fetch of the script; the page itself is asked for only once
    // the script has answered.
    ASSERT_TRUE(server.waitForRequests(1));

    // Requests without a script finish while the script is still on its way.
    for (int i = 0; i < 3; ++i) {
        auto other = runAsynchronously(requestFor(server, "/page"));
        EXPECT_EQ(other->events.back(), "finished");
    }
    // Holds only if the three requests above end within the script's delay of 3 seconds.
    EXPECT_FALSE(waitingDelegate->done());
    ASSERT_TRUE(runMainLoopUntil([&] { return waitingDelegate->done(); }, 30));
    EXPECT_EQ(waitingDelegate->events.back(), "finished");
    EXPECT_EQ(bodyOf(*waiting), "direct");
}

TEST_F(ProxyScript, TheScriptLearnsOnlyTheOriginOfASecureAddress) {
    // The script names a proxy for what it was shown; the proxy says what it was asked.
    TestHTTPServer proxy;
    proxy.setFallback([](const RecordedRequest&) { return Reply::text("via proxy"); });
    const std::string script = "function FindProxyForURL(url, host) {\n"
                               "  if (url.indexOf('token') >= 0) return 'DIRECT';\n"
                               "  return 'PROXY 127.0.0.1:" + std::to_string(proxy.port()) + "';\n}";
    // The script sees the word token and answers DIRECT, so no proxy is set. The request itself
    // cannot reach the host, and its error is left unchecked.
    auto plain = NKHTTPRequest::requestWithURL(*URL::parse("http://forum.invalid/login?token=secret"));
    plain->setPACurl(scriptAt(script));
    plain->startSynchronous();
    EXPECT_TRUE(plain->proxyHost().empty()) << "a plain address is shown whole";

    auto secure = NKHTTPRequest::requestWithURL(*URL::parse("https://forum.invalid/login?token=secret"));
    secure->setPACurl(scriptAt(script));
    // The proxy answers in plain text and sets up no tunnel, so the exchange cannot succeed; the
    // short time-out bounds the wait. Only the choice of proxy matters here.
    secure->setTimeOutSeconds(2);
    secure->startSynchronous();
    EXPECT_EQ(secure->proxyHost(), "127.0.0.1") << "the path and query stayed hidden";
}
