#include "platform/foundation/Clock.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPHeaders.h"
#include "platform/net/URL.h"

#include <gtest/gtest.h>

using namespace zd;

namespace {

constexpr Date now{1700000000};

std::optional<HTTPCookie> parse(const char* line, const char* url = "http://www.forum.example/board/thread.php") {
    return HTTPCookie::fromSetCookie(line, *URL::parse(url), now);
}

} // namespace

TEST(HTTPCookie, ReadsSetCookieLines) {
    auto plain = parse("sid = abc ; Path=/board; HttpOnly; Secure", "https://www.forum.example/board/thread.php");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name(), "sid");
    EXPECT_EQ(plain->value(), "abc");
    EXPECT_EQ(plain->domain(), "www.forum.example");
    EXPECT_TRUE(plain->isHostOnly());
    EXPECT_EQ(plain->path(), "/board");
    EXPECT_TRUE(plain->isHTTPOnly());
    EXPECT_TRUE(plain->isSecure());
    EXPECT_TRUE(plain->isSessionOnly());

    EXPECT_EQ(parse("a=1")->path(), "/board");
    EXPECT_EQ(parse("a=1; Path=relative")->path(), "/board");
    EXPECT_EQ(parse("a=1", "http://www.forum.example/")->path(), "/");

    auto domain = parse("a=1; Domain=.Forum.Example");
    ASSERT_TRUE(domain);
    EXPECT_EQ(domain->domain(), "forum.example");
    EXPECT_FALSE(domain->isHostOnly());

    auto expires = parse("a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT");
    ASSERT_TRUE(expires && expires->expiresDate());
    EXPECT_EQ(expires->expiresDate()->seconds, 4116219494.0);
    auto maxAge = parse("a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Max-Age=60");
    EXPECT_EQ(maxAge->expiresDate()->seconds, now.seconds + 60);
    EXPECT_TRUE(parse("a=1; Max-Age=0")->isExpired(now));

    for (const char* rejected : {"novalue", "=1", "a=1; Domain=other.example", "a=1; Domain=example"})
        EXPECT_FALSE(parse(rejected)) << rejected;
}

// An Expires date that fails to read leaves the cookie to the session;
// one that reads is the instant its fields name, never a neighbouring one.
TEST(HTTPCookie, ExpiresReadsOnlyRealDatesWrittenAsTheCookieDateGrammarAllows) {
    struct Case {
        const char* expires;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"Wed, 09 Jun 2100 10:18:14 GMT", 4116219494.0},
        {"9 jun 2100 10:18:14", 4116219494.0},
        {"09-Jun-2100 10:18:14x", 4116219494.0},         // a time may be followed by non-digits
        {"9th June 2100 10:18:14", 4116219494.0},         // so may the day of the month
        {"9a5 Jun 2100 10:18:14", 4116219494.0},          // whatever comes after the non-digit
        {"Sun, 29 Feb 2032 00:00:00 GMT", 1961625600.0},  // a leap day
        {"Sat, 01 Jan 2000 0:0:0 GMT", 946684800.0},
        {"31 Feb 2030 10:18:14", std::nullopt},
        {"30 Feb 2032 10:18:14", std::nullopt},
        {"29 Feb 2100 10:18:14", std::nullopt},           // no leap year
        {"31 Apr 2030 10:18:14", std::nullopt},
        {"31 Nov 2030 10:18:14", std::nullopt},
        {"09 Jun 2100 1x:18:14", std::nullopt},
        {"09 Jun 2100 10:1x:14", std::nullopt},
        {"09 Jun 2100 10:18:145", std::nullopt},
        {"09 Jun 2100 101:18:14", std::nullopt},
        {"09 Jun 2100 10::14", std::nullopt},
        {"090 Jun 2100 10:18:14", std::nullopt},
        {"09 Jun 21000 10:18:14", std::nullopt},
        {"32 Jun 2100 10:18:14", std::nullopt},
        {"09 Jun 2100 24:00:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        auto cookie = parse((std::string("a=1; Expires=") + c.expires).c_str());
        ASSERT_TRUE(cookie);
        if (c.seconds) {
            ASSERT_TRUE(cookie->expiresDate());
            EXPECT_EQ(cookie->expiresDate()->seconds, *c.seconds);
        } else {
            EXPECT_TRUE(cookie->isSessionOnly());
        }
    }
}

TEST(HTTPCookie, RefusesWhatCouldReachOtherSitesOrNeverEnd) {
    struct Case {
        const char* line;
        const char* url;
        bool kept;
    };
    const std::string huge = "a=" + std::string(HTTPCookie::MaxNameAndValueBytes, 'x');
    const Case cases[] = {
        {"a=1; Domain=co.uk", "http://www.shop.co.uk/", false},
        {"a=1; Domain=.co.uk", "http://www.shop.co.uk/", false},
        {"a=1; Domain=shop.co.uk", "http://www.shop.co.uk/", true},
        {"a=1; Domain=github.io", "http://someone.github.io/", false},
        {"a=1; Secure", "http://www.forum.example/", false},
        {"a=1; Secure", "https://www.forum.example/", true},
        {huge.c_str(), "http://www.forum.example/", false},
        // Its saved form, Domain ".forum.example", would read back as a
        // cookie for every host under forum.example.
        {"a=1", "http://.forum.example/", false},
        {"a=1; Domain=forum.example", "http://.forum.example/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.line, c.url).has_value(), c.kept) << c.line << " from " << c.url;

    // A Max-Age that is not a number is ignored, not read as another one.
    for (const char* odd : {"a=1; Max-Age=--5", "a=1; Max-Age=-+5", "a=1; Max-Age=5s", "a=1; Max-Age="}) {
        auto cookie = parse(odd);
        ASSERT_TRUE(cookie) << odd;
        EXPECT_TRUE(cookie->isSessionOnly()) << odd;
    }
}

// The connection reads a host in more spellings than its text shows: a
// final dot, percent escapes, capitals and the short IPv4 forms name the
// same machine. A cookie reaches the host that set it and the names under
// a Domain it may claim, in whatever spelling, and never a public suffix's
// other sites or another address.
TEST(HTTPCookie, ReachesNoOtherSiteHoweverTheHostIsWritten) {
    struct Case {
        const char* line;
        const char* from;
        const char* to;
        bool sent;
    };
    const Case cases[] = {
        // A Domain with a final dot is the suffix itself.
        {"a=1; Domain=co.uk.", "http://www.example.co.uk./", "http://bank.co.uk./", false},
        {"a=1; Domain=co.uk.", "http://www.example.co.uk./", "http://bank.co.uk/", false},
        {"a=1; Domain=github.io.", "http://me.github.io./", "http://victim.github.io./", false},
        {"a=1; Domain=com.", "http://example.com./", "http://bank.com./", false},
        {"a=1; Domain=co.uk..", "http://www.example.co.uk../", "http://bank.co.uk../", false},
        {"a=1; Domain=example.co.uk.", "http://www.example.co.uk./", "http://shop.example.co.uk/", true},
        {"a=1", "http://www.forum.example/", "http://www.forum.example./", true},
        {"a=1", "http://www.forum.example./", "http://www.forum.example/", true},
        {"a=1", "http://www.forum.example/", "http://sub.www.forum.example./", false},
        // A host that is itself a public suffix keeps the cookie to itself.
        {"a=1; Domain=github.io", "http://github.io/", "http://github.io/", true},
        {"a=1; Domain=github.io", "http://github.io/", "http://victim.github.io/", false},
        {"a=1; Domain=.co.uk", "http://co.uk/", "http://bank.co.uk/", false},
        {"a=1; Domain=s3.amazonaws.com", "http://s3.amazonaws.com/", "http://bucket.s3.amazonaws.com/", false},
        {"a=1; Domain=localhost", "http://localhost/", "http://other.localhost/", false},
        // Nor does a domain above the host's own site, though no suffix.
        {"a=1; Domain=amazonaws.com", "http://bucket.s3.amazonaws.com/", "http://other.s3.amazonaws.com/", false},
        {"a=1; Domain=amazonaws.com", "http://www.amazonaws.com/", "http://other.s3.amazonaws.com/", true},
        // Capitals, escapes and international capitals spell the same name.
        {"a=1; Domain=CO.UK", "http://WWW.EXAMPLE.CO.UK/", "http://bank.co.uk/", false},
        {"a=1; Domain=%63o.uk", "http://www.example.%63o.uk/", "http://bank.%63o.uk/", false},
        {"a=1; Domain=%63o.uk", "http://www.example.%63o.uk/", "http://bank.co.uk/", false},
        {"a=1", "http://www.example.%63o.uk/", "http://www.example.co.uk/", true},
        {"a=1; Domain=\xc3\x85L.NO", "http://www.\xc3\x85L.NO/", "http://bank.\xc3\x85L.NO/", false},
        {"a=1; Domain=Example.CO.UK", "http://www.example.co.uk/", "http://SHOP.EXAMPLE.CO.UK/", true},
        // Short, hexadecimal, octal and whole-number IPv4 forms are addresses.
        {"a=1; Domain=1.1", "http://10.1.1/", "http://20.1.1/", false},
        {"a=1; Domain=0.0.1", "http://0x0a.0.0.1/", "http://0x0b.0.0.1/", false},
        {"a=1; Domain=1.1.1", "http://010.1.1.1/", "http://011.1.1.1/", false},
        {"a=1; Domain=10.1.1", "http://10.1.1/", "http://1.10.1.1/", false},
        {"a=1; Domain=10.1.1", "http://10.1.1/", "http://10.1.0.1/", true},
        {"a=1; Domain=127.0.0.1", "http://2130706433/", "http://127.0.0.1/", true},
        {"a=1", "http://2130706433./", "http://0x7f.1/", true},
        {"a=1; Domain=3.09", "http://1.2.3.09/", "http://7.2.3.09/", false},
        {"a=1; Domain=::1", "http://[::1]/", "http://[0:0::1]/", true},
    };
    for (const Case& c : cases) {
        std::optional<HTTPCookie> cookie = parse(c.line, c.from);
        EXPECT_EQ(cookie && cookie->matchesURL(*URL::parse(c.to)), c.sent) << c.line << " from " << c.from << " to " << c.to;
        HTTPCookieStorage jar;
        if (cookie) jar.setCookie(*cookie);
        EXPECT_EQ(jar.cookiesForURL(*URL::parse(c.to)).size(), c.sent ? 1u : 0u) << "the jar, to " << c.to;
    }
}

// An international name reaches the resolver in its punycode form whether
// the URL or the Domain writes it so or in Unicode: both spellings are one
// host, and one site to the public suffix list. A label IDNA refuses (bad
// punycode, or punycode of a label no lookup yields, such as "mÜnchen") is
// no host at all, not text that happens to match itself.
TEST(HTTPCookie, AnInternationalNameIsOneHostInUnicodeAndInPunycode) {
    struct Case {
        const char* line;
        const char* from;
        const char* to;
        bool sent;
    };
    const Case cases[] = {
        {"a=1; Domain=münchen.de", "http://www.xn--mnchen-3ya.de/", "http://xn--mnchen-3ya.de/", true},
        {"a=1; Domain=münchen.de", "http://www.xn--mnchen-3ya.de/", "http://shop.münchen.de/", true},
        {"a=1; Domain=xn--mnchen-3ya.de", "http://www.münchen.de/", "http://münchen.de/", true},
        {"a=1; Domain=xn--mnchen-3ya.de", "http://www.münchen.de/", "http://shop.xn--mnchen-3ya.de/", true},
        {"a=1; Domain=.MÜNCHEN.DE", "http://WWW.XN--MNCHEN-3YA.DE/", "http://www.münchen.de/", true},
        {"a=1; Domain=XN--MNCHEN-3YA.DE", "http://Www.MÜnchen.de/", "http://www.xn--mnchen-3ya.de/", true},
        {"a=1", "http://münchen.de/", "http://XN--MNCHEN-3YA.DE./", true},
        {"a=1", "http://xn--mnchen-3ya.de/", "http://MÜNCHEN.de/", true},
        {"a=1", "http://m%C3%BCnchen.de/", "http://xn--mnchen-3ya.de/", true},
        {"a=1", "http://münchen.de/", "http://www.münchen.de/", false},
        {"a=1; Domain=münchen.de", "http://www.xn--mnchen-3ya.de/", "http://muenchen.de/", false},
        // Compatibility forms fold before the name is encoded: a full-width
        // "ｍ" and an ideographic full stop.
        {"a=1", "http://ｍünchen.de/", "http://xn--mnchen-3ya.de/", true},
        {"a=1; Domain=münchen。de", "http://www.xn--mnchen-3ya.de/", "http://shop.münchen.de/", true},
        // A character IDNA 2008 lacks takes the older, transitional lookup,
        // as the connection does.
        {"a=1", "http://☃.net/", "http://xn--n3h.net/", true},
        // A public suffix is one in either spelling.
        {"a=1; Domain=ål.no", "http://x.xn--l-1fa.no/", "http://y.xn--l-1fa.no/", false},
        {"a=1; Domain=xn--l-1fa.no", "http://x.ål.no/", "http://y.ål.no/", false},
        {"a=1; Domain=XN--L-1FA.NO", "http://x.xn--l-1fa.no/", "http://y.ål.no/", false},
        {"a=1; Domain=ÅL.NO", "http://x.ÅL.NO/", "http://y.xn--l-1fa.no/", false},
        {"a=1; Domain=ål.no", "http://ål.no/", "http://xn--l-1fa.no/", true},
        {"a=1; Domain=ål.no", "http://xn--l-1fa.no/", "http://y.ål.no/", false},
        {"a=1; Domain=x.ål.no", "http://www.x.xn--l-1fa.no/", "http://x.xn--l-1fa.no/", true},
        // Labels IDNA refuses set no cookie and are sent none.
        {"a=1", "http://xn--zz.example/", "http://xn--zz.example/", false},
        {"a=1; Domain=xn--zz.example", "http://www.xn--zz.example/", "http://www.xn--zz.example/", false},
        {"a=1", "http://xn--mnchen-psa.de/", "http://xn--mnchen-psa.de/", false},
        {"a=1", "http://münchen.de/", "http://xn--mnchen-psa.de/", false},
        {"a=1; Domain=xn--mnchen-psa.de", "http://www.münchen.de/", "http://münchen.de/", false},
        {"a=1", "http://xn--.de/", "http://xn--.de/", false},
        // Punycode that decodes, but to a name whose lookup yields other
        // punycode ("de" U+00A8 "cl": IDNA maps the diaeresis to a space
        // and a combining mark), names nothing either, also beside a
        // Unicode label.
        {"a=1; Domain=xn--decl-1fa.no", "http://www.xn--decl-1fa.no/", "http://www.xn--decl-1fa.no/", false},
        {"a=1; Domain=xn--decl-1fa.no", "http://www.xn--decl-1fa.no/", "http://shop.xn--decl-1fa.no/", false},
        {"a=1; Domain=xn--decl-1fa.no", "http://xn--decl-1fa.no/", "http://xn--decl-1fa.no/", false},
        {"a=1", "http://xn--decl-1fa.no/", "http://xn--decl-1fa.no/", false},
        {"a=1; Domain=ü.xn--decl-1fa.no", "http://www.ü.xn--decl-1fa.no/", "http://ü.xn--decl-1fa.no/", false},
        {"a=1", "http://ü.xn--decl-1fa.no/", "http://ü.xn--decl-1fa.no/", false},
    };
    for (const Case& c : cases) {
        std::optional<HTTPCookie> cookie = parse(c.line, c.from);
        EXPECT_EQ(cookie && cookie->matchesURL(*URL::parse(c.to)), c.sent) << c.line << " from " << c.from << " to " << c.to;
        HTTPCookieStorage jar;
        if (cookie) jar.setCookie(*cookie);
        EXPECT_EQ(jar.cookiesForURL(*URL::parse(c.to)).size(), c.sent ? 1u : 0u) << "the jar, to " << c.to;
    }

    // One slot, whichever spelling set it; kept, saved and restored in the
    // spelling the resolver is asked for.
    HTTPCookieStorage jar;
    jar.setCookie(*parse("a=1; Domain=münchen.de", "http://www.münchen.de/"));
    jar.setCookie(*parse("a=2; Domain=xn--mnchen-3ya.de", "http://www.xn--mnchen-3ya.de/"));
    ASSERT_EQ(jar.cookies().size(), 1u);
    EXPECT_EQ(jar.cookies()[0].value(), "2");
    EXPECT_EQ(jar.cookies()[0].domain(), "xn--mnchen-3ya.de");
    HTTPCookieStorage restored;
    restored.restoreFromPropertyList(Array{Dictionary{{"Name", "b"}, {"Value", "1"}, {"Domain", ".MÜnchen.de"}, {"Path", "/"}}});
    ASSERT_EQ(restored.cookiesForURL(*URL::parse("http://www.xn--mnchen-3ya.de/")).size(), 1u);
    EXPECT_EQ(restored.cookies()[0].domain(), "xn--mnchen-3ya.de");
}

// A jar saved before these rules held may carry a domain cookie for a
// whole suffix or an address: it stays behind.
TEST(HTTPCookie, ASavedDomainCookieForASuffixOrAnAddressIsNotRestored) {
    struct Case {
        const char* domain;
        bool restored;
    };
    const Case cases[] = {
        {".co.uk.", false}, {".github.io", false}, {".com", false},         {".10.1.1", false},
        {".::1", false},    {".a..b", false},      {"github.io", true},     {"10.1.1", true},
        {".forum.example", true}, {"forum.example.", true},
        {".ål.no", false},  {".xn--l-1fa.no", false}, {".xn--zz.example", false}, {"xn--zz.example", false},
    };
    for (const Case& c : cases) {
        std::optional<HTTPCookie> cookie =
            HTTPCookie::fromProperties(Dictionary{{"Name", "a"}, {"Value", "1"}, {"Domain", c.domain}, {"Path", "/"}});
        EXPECT_EQ(cookie.has_value(), c.restored) << c.domain;
    }
    HTTPCookieStorage jar;
    jar.restoreFromPropertyList(Array{Dictionary{{"Name", "a"}, {"Value", "1"}, {"Domain", ".github.io"}, {"Path", "/"}}});
    EXPECT_TRUE(jar.cookiesForURL(*URL::parse("http://victim.github.io/")).empty());
}

TEST(HTTPCookie, MatchesDomainPathAndScheme) {
    HTTPCookie domain = *parse("a=1; Domain=forum.example; Path=/board");
    HTTPCookie hostOnly = *parse("b=2; Path=/");
    HTTPCookie secure = *parse("c=3; Path=/; Secure", "https://www.forum.example/");
    struct Case {
        const char* url;
        bool domain, hostOnly, secure;
    };
    const Case cases[] = {
        {"http://www.forum.example/board", true, true, false},
        {"http://www.forum.example/board/x", true, true, false},
        {"http://www.forum.example/boards", false, true, false},
        {"http://forum.example/board", true, false, false},
        {"http://sub.www.forum.example/board", true, false, false},
        {"https://www.forum.example/", false, true, true},
        {"http://notforum.example/board", false, false, false},
    };
    for (const Case& c : cases) {
        URL url = *URL::parse(c.url);
        EXPECT_EQ(domain.matchesURL(url), c.domain) << c.url;
        EXPECT_EQ(hostOnly.matchesURL(url), c.hostOnly) << c.url;
        EXPECT_EQ(secure.matchesURL(url), c.secure) << c.url;
    }
}

TEST(HTTPCookie, PropertiesRoundTrip) {
    HTTPCookie original = *parse("sid=abc; Domain=forum.example; Path=/board; Secure; HttpOnly; Max-Age=3600",
                                 "https://www.forum.example/board/");
    Value properties = original.properties();
    EXPECT_EQ(properties["Domain"].string(), ".forum.example");
    std::optional<HTTPCookie> back = HTTPCookie::fromProperties(properties);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->properties(), properties);
    EXPECT_TRUE(back->isSameSlot(original));
    EXPECT_FALSE(HTTPCookie::fromProperties(Dictionary{{"Name", "x"}}));
}

TEST(HTTPCookieStorage, KeepsOneCookiePerSlotAndOrdersThemForRequests) {
    HTTPCookieStorage store;
    URL url = *URL::parse("http://www.forum.example/board/thread");
    store.setCookies(HTTPCookie::cookiesFromHeaders(
        HTTPHeaders{{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2; Path=/board"}, {"Set-Cookie", "c=3; Path=/"}},
        url));
    store.setCookies(HTTPCookie::cookiesFromHeaders(HTTPHeaders{{"Set-Cookie", "a=9; Path=/"}}, url));
    std::vector<HTTPCookie> sent = store.cookiesForURL(url);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name(), "b"); // the longer path first
    EXPECT_EQ(sent[1].value(), "9"); // replaced, but keeps its place
    EXPECT_EQ(sent[2].name(), "c");

    store.setCookies(HTTPCookie::cookiesFromHeaders(HTTPHeaders{{"Set-Cookie", "c=; Max-Age=0; Path=/"}}, url));
    EXPECT_EQ(store.cookies().size(), 2u);

    HTTPCookieStorage restored;
    restored.restoreFromPropertyList(store.propertyList());
    EXPECT_EQ(restored.propertyList(), store.propertyList());
}

TEST(HTTPCookieStorage, KeepsEachDomainAndTheWholeJarWithinBounds) {
    HTTPCookieStorage jar;
    auto cookie = [](const std::string& host, int n) {
        return *HTTPCookie::fromSetCookie("c" + std::to_string(n) + "=v; Path=/", *URL::parse("http://" + host + "/"), now);
    };
    for (int n = 0; n < 60; ++n) jar.setCookie(cookie("one.example", n));
    std::vector<HTTPCookie> kept = jar.cookies();
    ASSERT_EQ(kept.size(), HTTPCookieStorage::MaxCookiesPerDomain);
    EXPECT_EQ(kept.front().name(), "c10") << "the oldest went first";
    jar.setCookie(cookie("one.example", 59));
    EXPECT_EQ(jar.cookies().size(), HTTPCookieStorage::MaxCookiesPerDomain) << "a replacement takes no new place";

    for (int domain = 0; domain < 61; ++domain)
        for (int n = 0; n < 50; ++n) jar.setCookie(cookie("site" + std::to_string(domain) + ".example", n));
    kept = jar.cookies();
    EXPECT_EQ(kept.size(), HTTPCookieStorage::MaxCookies);
    EXPECT_EQ(kept.back().domain(), "site60.example");
    EXPECT_TRUE(jar.cookiesForURL(*URL::parse("http://one.example/")).empty()) << "the oldest domain left first";
}

TEST(HTTPCookieStorage, ExpiredCookiesLeaveOnTheClock) {
    Clock::setFixedNow(now);
    HTTPCookieStorage store;
    URL url = *URL::parse("http://forum.example/");
    store.setCookies(HTTPCookie::cookiesFromHeaders(
        HTTPHeaders{{"Set-Cookie", "short=1; Max-Age=60"}, {"Set-Cookie", "session=2"}}, url));
    EXPECT_EQ(store.cookiesForURL(url).size(), 2u);
    Clock::advance(61);
    std::vector<HTTPCookie> left = store.cookiesForURL(url);
    Clock::setFixedNow(std::nullopt);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name(), "session");
}
