// Requests whose proxy comes from an auto-configuration script.
#include "net/NKHTTPRequest.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

class ProxyScript : public ::testing::Test {
protected:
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
    request->setPACurl(scriptAt("function FindProxyForURL(url, host) {\n"
                                "  if (dnsDomainIs(host, '.invalid')) return 'PROXY 127.0.0.1:" +
                                std::to_string(proxy.port()) + "; DIRECT';\n  return 'DIRECT';\n}"));
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();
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
            EXPECT_EQ(server.requestCount(), 0u);
        } else {
            ASSERT_FALSE(request->error()) << request->error()->description();
            EXPECT_EQ(bodyOf(*request), "direct");
        }
    }
}
