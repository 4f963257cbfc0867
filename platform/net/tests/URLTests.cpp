/*
 * Checks how URLs are taken apart, written out, resolved against a base and compared by origin.
 * Parsing and resolving give nothing for text they refuse. The round-trip test joins the steps:
 * whatever is written out has to parse back to the same host and port.
 */
#include "platform/net/URL.h"

#include <gtest/gtest.h>

using namespace zd;

TEST(URL, ParsesTheParts) {
    auto url = URL::parse("HTTPS://ann:pw@Forum.Example:8443/a/b.php?x=1&y=2#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "ann");
    EXPECT_EQ(url->password(), "pw");
    EXPECT_EQ(url->host(), "Forum.Example");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b.php");
    EXPECT_EQ(url->query(), "x=1&y=2");
    EXPECT_EQ(url->fragment(), "top");
    // The wire form leaves out the user, the password and the fragment; pathAndQuery also drops
    // the scheme, host and port.
    EXPECT_EQ(url->wireString(), "https://Forum.Example:8443/a/b.php?x=1&y=2");
    EXPECT_EQ(url->pathAndQuery(), "/a/b.php?x=1&y=2");

    auto bare = URL::parse("http://[::1]");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->host(), "::1");
    EXPECT_EQ(bare->path(), "/");
    // No port is written, so the default for http is filled in. The brackets are taken off the
    // host but come back in the text.
    EXPECT_EQ(bare->effectivePort(), 80);
    EXPECT_EQ(bare->absoluteString(), "http://[::1]/");

    // Port 99999 is above the 16-bit limit of 65535. A line break could make the text after it
    // pass for a header, and a bare colon in the host can't be told from the one before a port.
    for (const char* bad : {"", "no scheme", "/relative", "http://", "http://host:99999/", "http://a b/",
                            "http://host/\r\nX-Injected: 1", "http://a:b:80/", "http://x]:y/", "foo://h::",
                            "http://[[::1]/"})
        EXPECT_FALSE(URL::parse(bad)) << bad;
}

// Written out, a URL names the same host and port again.
TEST(URL, TextReadsBackAsTheSameParts) {
    URL base = *URL::parse("https://forum.example/board/");
    for (const char* text : {"http://[::1]:8080/x", "http://ann:pw@Forum.Example:81/?q#f", "foo://[a:b]",
                             "//x]:y:8/p", "//[[]"}) {
        std::optional<URL> url = URL::parse(text);
        // Texts without a scheme can't be parsed alone, so they are tried as references. One that
        // is refused both ways has no parts to compare and is skipped.
        if (!url) url = base.resolve(text);
        if (!url) continue;
        std::optional<URL> again = URL::parse(url->absoluteString());
        ASSERT_TRUE(again) << text;
        EXPECT_EQ(again->host(), url->host()) << text;
        EXPECT_EQ(again->port(), url->port()) << text;
        EXPECT_EQ(again->absoluteString(), url->absoluteString()) << text;
    }
}

TEST(URL, ResolvesReferencesAsBrowsersDo) {
    URL base = *URL::parse("http://a/b/c/d;p?q");
    struct Case {
        const char* reference;
        const char* expected;
    };
    // The last segment of the base is dropped before joining, so g lands in /b/c/. Surplus steps
    // up stop at the root: ../../../g gives /g. In g;x=1/../y the two dots remove the whole
    // segment g;x=1.
    const Case cases[] = {
        {"g", "http://a/b/c/g"},          {"./g", "http://a/b/c/g"},       {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},             {"//g", "http://g/"},            {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},      {"#s", "http://a/b/c/d;p?q#s"},  {"", "http://a/b/c/d;p?q"},
        {"..", "http://a/b/"},            {"../g", "http://a/b/g"},        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},           {"g;x=1/../y", "http://a/b/c/y"}, {"https://other:81/x", "https://other:81/x"},
        {" /spaced ", "http://a/spaced"},
    };
    for (const Case& c : cases) {
        auto resolved = base.resolve(c.reference);
        ASSERT_TRUE(resolved) << c.reference;
        EXPECT_EQ(resolved->absoluteString(), c.expected) << c.reference;
    }
    EXPECT_FALSE(base.resolve("/a\nb"));
}

TEST(URL, OriginsCompareSchemeHostAndPort) {
    URL a = *URL::parse("http://Host/x");
    // Case in the host doesn't matter, and a missing port counts as 80 for http.
    EXPECT_TRUE(a.isSameOrigin(*URL::parse("http://host:80/y")));
    EXPECT_FALSE(a.isSameOrigin(*URL::parse("https://host/x")));
    EXPECT_FALSE(a.isSameOrigin(*URL::parse("http://host:8080/x")));
    EXPECT_FALSE(a.isSameOrigin(*URL::parse("http://other/x")));
}
