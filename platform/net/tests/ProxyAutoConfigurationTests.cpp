// Proxy auto-configuration scripts: the helpers they may call, their
// answers, and scripts that misbehave.
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "platform/net/URL.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace zd;
using namespace zd::test;

namespace {

using Choice = ProxyAutoConfiguration::Choice;

// The script's raw choice, as "host:port" or "DIRECT"; "failed" when it fails.
std::string firstChoice(const std::string& script, const std::string& url = "http://forum.example.org/t/1") {
    // An empty optional is a script that failed, an empty list is an answer naming nothing usable,
    // and an empty first choice is DIRECT. Later choices are not looked at.
    auto choices = ProxyAutoConfiguration::proxiesForURL(script, *URL::parse(url));
    if (!choices) return "failed";
    if (choices->empty()) return "none";
    if (!choices->front()) return "DIRECT";
    return choices->front()->host + ":" + std::to_string(choices->front()->port);
}

// The condition is pasted in as script source, so its own strings need quotes. A condition that
// throws, say by calling a helper that doesn't exist, gives "failed", which matches neither yes:1
// nor no:1. A case expecting false therefore still proves that its helper ran.
std::string returning(const std::string& condition) {
    return "function FindProxyForURL(url, host) { return (" + condition + ") ? 'PROXY yes:1' : 'PROXY no:1'; }";
}

} // namespace

TEST(ProxyAutoConfiguration, AnswersListProxiesInOrder) {
    std::vector<Choice> choices =
        ProxyAutoConfiguration::parseAnswer(" PROXY cache.lan:3128; SOCKS s.lan:1080 ;socks4 old.lan:1081; HTTPS t:443; DIRECT");
    // Five entries go in and four come out: the HTTPS one is dropped, and DIRECT moves up to index
    // 3. Blanks around the semicolons and the lower-case socks4 are accepted.
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0]->host, "cache.lan");
    EXPECT_EQ(choices[0]->port, 3128);
    EXPECT_EQ(choices[0]->type, HTTPStream::Proxy::Type::HTTP);
    EXPECT_EQ(choices[1]->type, HTTPStream::Proxy::Type::SOCKS5);
    EXPECT_EQ(choices[2]->type, HTTPStream::Proxy::Type::SOCKS4);
    EXPECT_FALSE(choices[3]) << "DIRECT";
    EXPECT_TRUE(ProxyAutoConfiguration::parseAnswer("").empty());
}

TEST(ProxyAutoConfiguration, TheStandardHelpersAnswerAsScriptsExpect) {
    const std::pair<const char*, bool> cases[] = {
        {"isPlainHostName('forum')", true},
        {"isPlainHostName('forum.example.org')", false},
        {"dnsDomainIs(host, '.example.org')", true},
        {"dnsDomainIs(host, '.example.com')", false},
        {"localHostOrDomainIs('www', 'www.example.org')", true},
        {"localHostOrDomainIs('www.example.com', 'www.example.org')", false},
        {"shExpMatch(url, 'http://*.example.org/t/?')", true},
        {"shExpMatch(url, '*.example.org/x*')", false},
        {"shExpMatch('a.b', 'a?b') && !shExpMatch('axxb', 'a.b')", true},
        {"dnsDomainLevels(host) == 2", true},
        {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", true},
        {"isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", false},
        {"isInNet('192.168.1.10', '192.168.1.0', '255.255.255.0')", true},
        {"dnsResolve('127.0.0.1') == '127.0.0.1'", true},
        {"isResolvable('localhost')", true},
        {"/^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(myIpAddress())", true},
        {"weekdayRange('SUN', 'SAT')", true},
        {"timeRange(0, 24)", true},
        {"dateRange(1, 31)", true},
        {"dateRange('JAN', 'DEC')", true},
        {"dateRange(1999, 2000)", false},
    };
    for (const auto& [condition, expected] : cases) {
        SCOPED_TRACE(condition);
        EXPECT_EQ(firstChoice(returning(condition)), expected ? "yes:1" : "no:1");
    }
}

// In JavaScript, typeof on an undeclared name gives 'undefined' instead of throwing, so one
// expression can ask about all these names. If any of them existed, the answer would be no:1.
TEST(ProxyAutoConfiguration, AScriptCanReachNoFileOrSocket) {
    // Nothing but the language and the helpers is there to call.
    EXPECT_EQ(firstChoice(returning("typeof require == 'undefined' && typeof print == 'undefined' && "
                                    "typeof XMLHttpRequest == 'undefined' && typeof readFile == 'undefined' && "
                                    "typeof process == 'undefined' && typeof load == 'undefined'")),
              "yes:1");
}

TEST(ProxyAutoConfiguration, ScriptsThatMisbehaveFailWithinTheirLimits) {
    // The first three never return and have to be stopped by a limit on time or memory. The last
    // one loops at the top level, before FindProxyForURL could be called, so the limit must cover
    // loading the script as well as calling it.
    const std::pair<const char*, const char*> cases[] = {
        {"loops for ever", "function FindProxyForURL(u, h) { for (;;) {} }"},
        {"takes all memory", "function FindProxyForURL(u, h) { var s = 'x'; for (;;) s = s + s; }"},
        {"keeps every object", "function FindProxyForURL(u, h) { var a = []; for (;;) a.push({n: a.length}); }"},
        {"does not compile", "function FindProxyForURL(u, h) { return 'DIRECT' "},
        {"throws", "function FindProxyForURL(u, h) { throw new Error('no'); }"},
        {"answers no string", "function FindProxyForURL(u, h) { return 42; }"},
        {"has no function", "var x = 1;"},
        {"loops before answering", "while (true) {}"},
    };
    for (const auto& [what, script] : cases) {
        SCOPED_TRACE(what);
        auto began = std::chrono::steady_clock::now();
        // "failed" stands for the empty optional alone, so a script that is stopped or answers 42
        // must not pass as DIRECT or as an empty list.
        EXPECT_EQ(firstChoice(script), "failed");
        // The bound is for each script by itself, taken from just before its own run.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    }
    // After all that, a sound script still runs.
    EXPECT_EQ(firstChoice("function FindProxyForURL(u, h) { return 'DIRECT'; }"), "DIRECT");
}

TEST(ProxyAutoConfiguration, ScriptsAreFetchedFromFilesAndServers) {
    std::string folder = FileManager::uniqueTemporaryPath("pac");
    ASSERT_TRUE(FileManager::createDirectory(folder, true));
    std::string path = Paths::join(folder, "proxy.pac");
    ASSERT_TRUE(FileManager::writeAtomically(path, "function FindProxyForURL(u, h) { return 'DIRECT'; }"));
    EXPECT_EQ(ProxyAutoConfiguration::fetchScript(*URL::parse("file://" + path)),
              "function FindProxyForURL(u, h) { return 'DIRECT'; }");
    // A file that can't be read gives no script at all, which a caller can tell from a script with
    // empty text.
    EXPECT_FALSE(ProxyAutoConfiguration::fetchScript(*URL::parse("file://" + folder + "/missing.pac")));
    FileManager::removeItem(folder);

    TestHTTPServer server;
    // The body is a bare comment with no FindProxyForURL, yet it comes back unchanged: fetching
    // returns the text and doesn't judge whether it would run.
    server.route("/wpad.dat", [](const RecordedRequest&) { return Reply::text("// script"); });
    EXPECT_EQ(ProxyAutoConfiguration::fetchScript(*URL::parse(server.url("/wpad.dat"))), "// script");
    // No route was registered for this path, and the server's reply to it must not be taken for a
    // script.
    EXPECT_FALSE(ProxyAutoConfiguration::fetchScript(*URL::parse(server.url("/nothing-here"))));
}
