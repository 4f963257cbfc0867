/*
 * Checks the string helpers: white space tests, reading and building of query strings, version
 * order, MD5 digests and URL encoding. Building and reading are tested apart against literal text
 * and then against each other, where a dictionary of awkward keys and values has to survive the
 * round trip. The text encoding passed in decides which bytes an escape stands for, so several
 * cases are run in both UTF-8 and Latin-1.
 */
#include "lattice/core/LTStringAdditions.h"

#include <gtest/gtest.h>

using namespace zd;

TEST(StringAdditions, WhiteSpaceTestsDifferOnLineBreaks) {
    struct Case {
        const char* text;
        bool emptyOrWhitespace;
        bool whitespaceAndNewlines;
    };
    // The first flag is for the test that rejects line breaks, the second for the one that accepts
    // them. Empty text passes both.
    const Case cases[] = {
        {"", true, true},
        {" \t", true, true},
        {"\n", false, true},
        {" \r\n ", false, true},
        {"\xC2\xA0\xE3\x80\x80", true, true},     // no-break and ideographic spaces
        {"\xE2\x80\xA8", false, true},             // line separator
        {" x ", false, false},
        {"\xEF\xBB\xBF", false, false},           // a byte-order mark is not white space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isEmptyOrWhitespace(c.text), c.emptyOrWhitespace) << '"' << c.text << '"';
        EXPECT_EQ(isWhitespaceAndNewlines(c.text), c.whitespaceAndNewlines) << '"' << c.text << '"';
    }
}

TEST(StringAdditions, QueryStringsAreReadPairByPair) {
    struct Case {
        const char* text;
        Dictionary pairs;
    };
    // Both "&" and ";" separate pairs, and a piece without exactly one "=" is dropped, so "x" and
    // "b=2=3" vanish. White space is skipped before a key but kept after a value, a repeated key
    // keeps its last value, and "+" is not turned into a space.
    const Case cases[] = {
        {"a=1&b=2;c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"a=1&x&b=2=3", {{"a", "1"}}},
        {"%41=%42", {{"A", "B"}}},
        {"a=1&&;;b=2&", {{"a", "1"}, {"b", "2"}}},
        {"  a=1 &\n b=2", {{"a", "1 "}, {"b", "2"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"q=x+y", {{"q", "x+y"}}},
        {"empty=&=v", {{"empty", ""}, {"", "v"}}},
        {"name=%C3%A9t%C3%A9", {{"name", "été"}}},
        // A broken escape, or bytes that are no UTF-8, lose their pair only.
        {"a=%zz&b=%4&c=%FF&d=4", {{"d", "4"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(queryDictionaryUsingEncoding(c.text, UTF8StringEncoding), c.pairs) << c.text;

    // The byte E9 is "é" in Latin-1 but an incomplete sequence in UTF-8, so this text can be read
    // only with the matching encoding.
    EXPECT_EQ(queryDictionaryUsingEncoding("name=%E9t%E9", ISOLatin1StringEncoding), (Dictionary{{"name", "été"}}));
}

TEST(StringAdditions, QueryDictionariesAreAppendedEscaped) {
    EXPECT_EQ(stringByAddingQueryDictionary("http://f.org/p", {{"k", "v"}}), "http://f.org/p?k=v");
    EXPECT_EQ(stringByAddingQueryDictionary("http://f.org/p?a=1", {{"k", "v"}, {"n", 5}}),
              "http://f.org/p?a=1&k=v&n=5");
    EXPECT_EQ(stringByAddingQueryDictionary("http://f.org/p", {{"k", "a=b"}}), "http://f.org/p?k=a%3Db");
    // The joining character is added even when there is nothing to join: "?" for a URL without
    // one, "&" otherwise.
    EXPECT_EQ(stringByAddingQueryDictionary("p", {}), "p?");
    EXPECT_EQ(stringByAddingQueryDictionary("p?a", {}), "p?a&");

    // Nothing inside a key or value can start a parameter or change one.
    EXPECT_EQ(stringByAddingQueryDictionary("p", {{"a&b", "1&c=2#f+ g?;%"}}),
              "p?a%26b=1%26c%3D2%23f%2B%20g%3F%3B%25");
}

TEST(StringAdditions, QueriesReadBackAsTheyWereBuilt) {
    // These entries hold the characters that would split or change a query if left bare. " lead
    // trail " keeps its leading space because it is written as "%20", and the reader skips only
    // unescaped white space. "100%25 %" comes back unchanged only if the percent sign itself is
    // escaped.
    const Dictionary awkward{
        {"plain", "value"},         {"amp", "Tom & Jerry"},   {"eq", "a=b==c"},    {"hash", "#top"},
        {"plus", "1+1"},            {"space", " lead trail "}, {"semi", "a;b"},     {"pct", "100%25 %"},
        {"unicode", "Zoë 日本 🙂"}, {"k&=#+ ;%", "key too"},   {"question", "?x?"}, {"empty", ""},
    };
    std::string url = stringByAddingQueryDictionary("http://forum.example/zd?cmd=get", awkward);
    // The first "?" is sure to be the separator, since those inside keys and values were escaped.
    std::string query = url.substr(url.find('?') + 1);
    Dictionary read = queryDictionaryUsingEncoding(query, UTF8StringEncoding);
    EXPECT_EQ(read["cmd"].string(), "get");
    // The parameter that was already in the URL is taken out so that the rest can be compared with
    // the input.
    read.erase("cmd");
    EXPECT_EQ(read, awkward) << url;
}

TEST(StringAdditions, VersionsCompareAsTextThenByAlphaNumber) {
    struct Case {
        const char* version;
        const char* other;
        int order;
    };
    // The part before the "a" is compared as text, so "1.10" sorts below "1.9" because "1" comes
    // before "9". If those parts are equal, a version without an alpha mark is the later one, and
    // alpha numbers compare as numbers: 3 is below 10. "1.2ax" has no digits after its mark and
    // counts as alpha 0.
    const Case cases[] = {
        {"1.2", "1.2", 0},   {"1.2", "1.2a3", 1},   {"1.2a3", "1.2", -1},   {"1.2a3", "1.2a10", -1},
        {"1.2a10", "1.2a3", 1}, {"1.2a3", "1.2a3", 0}, {"1.10", "1.9", -1}, {"2.0", "1.9a9", 1},
        {"1.2ax", "1.2a0", 0}, {"", "1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(versionStringCompare(c.version, c.other), c.order) << c.version << " " << c.other;
}

TEST(StringAdditions, Md5FollowsTheReferenceVectors) {
    struct Case {
        const char* text;
        const char* digest;
    };
    // The last text has 80 bytes, more than MD5's 64-byte block, so it also exercises the step
    // from one block to the next.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5Hash(c.text), c.digest) << c.text;
    EXPECT_EQ(md5Hash(Data{'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hash(Data{}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(StringAdditions, UrlEncodingEscapesEveryReservedCharacter) {
    EXPECT_EQ(urlEncodeUsingEncoding("!*'();:@&=+$,/?%#[] \"", UTF8StringEncoding),
              "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20%22");
    // Letters, digits and "-._~" are the unreserved characters of URLs and pass through unchanged.
    EXPECT_EQ(urlEncodeUsingEncoding("Az09-._~", UTF8StringEncoding), "Az09-._~");
    EXPECT_EQ(urlEncodeUsingEncoding("é", UTF8StringEncoding), "%C3%A9");
    EXPECT_EQ(urlEncodeUsingEncoding("é", ISOLatin1StringEncoding), "%E9");
    // Text the encoding cannot express gives no result at all, which differs from empty text,
    // whose result is an empty string.
    EXPECT_EQ(urlEncodeUsingEncoding("日本", ISOLatin1StringEncoding), std::nullopt);
    EXPECT_EQ(urlEncodeUsingEncoding("", UTF8StringEncoding), "");
}
