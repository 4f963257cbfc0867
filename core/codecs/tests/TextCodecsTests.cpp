/*
 * Checks the text codecs by comparing literal inputs with the exact output expected. The Base64
 * cases mostly go through a helper that sizes its buffer with the estimator, while the other cases
 * call functions that take and return strings. Characters outside ASCII are spelled as UTF-8 byte
 * escapes, so the expectations do not depend on how the source is stored.
 */
#include "core/codecs/TextCodecs.h"

#include <gtest/gtest.h>

#include <string>

namespace zd {
namespace {

std::string decodeBase64(std::string_view input) {
    // The length goes in as the buffer's capacity and comes back as the number of bytes decoded.
    // For "TQ==" it is 3 before the call and 1 after, hence the resize.
    size_t length = EstimateBas64DecodedDataSize(input.size());
    std::string output(length, '\0');
    EXPECT_TRUE(Base64DecodeData(input.data(), input.size(), output.data(), &length));
    output.resize(length);
    return output;
}

TEST(Base64, DecodesGroupsSkippingWhiteSpaceAndStoppingAtPadding) {
    EXPECT_EQ(EstimateBas64DecodedDataSize(0), 0u);
    EXPECT_EQ(EstimateBas64DecodedDataSize(4), 3u);
    // A started group of four counts as a whole one, so 5 characters give 6 bytes.
    EXPECT_EQ(EstimateBas64DecodedDataSize(5), 6u);
    EXPECT_EQ(decodeBase64("TWFu"), "Man");
    EXPECT_EQ(decodeBase64("TW F\nu"), "Man");
    EXPECT_EQ(decodeBase64("TWE="), "Ma");
    EXPECT_EQ(decodeBase64("TQ=="), "M");
    EXPECT_EQ(decodeBase64("TWE=TWFu"), "Ma");
    // Bytes outside the alphabet are skipped like blanks. The literal is split because "\xA9F"
    // would be read as one longer hex escape.
    EXPECT_EQ(decodeBase64("T*W\xC3\xA9" "Fu"), "Man");
    EXPECT_EQ(decodeBase64("+/+/"), "\xFB\xFF\xBF");
}

// Empty input needs no buffer at all: a caller may pass none.
TEST(Base64, EmptyInputDecodesWithoutABuffer) {
    size_t length = 0;
    EXPECT_TRUE(Base64DecodeData("", 0, nullptr, &length));
    EXPECT_EQ(length, 0u);
}

TEST(Base64, RefusesAnOutputBufferBelowTheEstimate) {
    char output[2];
    size_t length = sizeof output;
    EXPECT_FALSE(Base64DecodeData("TWFu", 4, output, &length));
    // The refused call still writes to the buffer, leaving a dot in its first byte.
    EXPECT_EQ(output[0], '.');
}

TEST(XMLEntities, DecodesTheFiveNamesAndNumbers) {
    EXPECT_EQ(stringByDecodingXMLEntities("plain"), "plain");
    EXPECT_EQ(stringByDecodingXMLEntities("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;"), "a & b <c> \"d\" 'e'");
    // The last reference has no semicolon and still decodes to "D".
    EXPECT_EQ(stringByDecodingXMLEntities("&#65;&#x42;&#X43;&#68"), "ABCD");
    EXPECT_EQ(stringByDecodingXMLEntities("&#233;&#x1F600;"), "\xC3\xA9\xF0\x9F\x98\x80");
    // A lone surrogate is no character, so U+FFFD takes its place.
    EXPECT_EQ(stringByDecodingXMLEntities("&#xD800;"), "\xEF\xBF\xBD");
}

TEST(XMLEntities, KeepsWhatItCannotDecode) {
    EXPECT_EQ(stringByDecodingXMLEntities("x &#zz; y"), "x &#zz; y");
    EXPECT_EQ(stringByDecodingXMLEntities("x &nbsp; y"), "x &nbsp; y");
    EXPECT_EQ(stringByDecodingXMLEntities("tail &unterminated"), "tail &unterminated");
}

TEST(EncodeURL, EscapesOnlyAddressesWithBlanks) {
    EXPECT_EQ(encodeURL("a b.png"), "a%20b.png");
    EXPECT_EQ(encodeURL("a%b"), "a%b");
    EXPECT_EQ(encodeURL("http://x.org/my pic.png?w=1&h=2#top"), "http://x.org/my%20pic.png?w=1&h=2#top");
    EXPECT_EQ(encodeURL("caf\xC3\xA9 <1>"), "caf%C3%A9%20%3C1%3E");
    // The blank triggers escaping, yet the existing "%20" does not become "%2520".
    EXPECT_EQ(encodeURL("a%20b c"), "a%20b%20c");
}

TEST(HTMLEscaping, ShortTableEscapesMarkupOnly) {
    EXPECT_EQ(zd_stringByEscapingForHTML(""), "");
    EXPECT_EQ(zd_stringByEscapingForHTML("x<y & z"), "x&lt;y &amp; z");
    // The short table leaves é as it is but does name the dash and the euro sign.
    EXPECT_EQ(zd_stringByEscapingForHTML("\"it's\" \xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC"), "&quot;it&apos;s&quot; \xC3\xA9 &mdash; &euro;");
}

TEST(HTMLEscaping, AsciiFormNamesOrNumbersEverythingAbove127) {
    EXPECT_EQ(zd_stringByEscapingForAsciiHTML("\xC3\xA9"), "&eacute;");
    // U+20AD gets no name here, so its decimal number is used: 0x20AD is 8365.
    EXPECT_EQ(zd_stringByEscapingForAsciiHTML("\xE2\x82\xAD"), "&#8365;");
    EXPECT_EQ(zd_stringByEscapingForAsciiHTML("a\xCE\xB1<"), "a&alpha;&lt;");
    // A character beyond U+FFFF is one reference, not two surrogate halves.
    EXPECT_EQ(zd_stringByEscapingForAsciiHTML("\xF0\x9F\x98\x80"), "&#128512;");
}

TEST(HTMLEscaping, UnescapesNamedAndNumericReferences) {
    EXPECT_EQ(zd_stringByUnescapingFromHTML("no refs"), "no refs");
    EXPECT_EQ(zd_stringByUnescapingFromHTML("&lt;&#65;&#x42;&unknown;"), "<AB&unknown;");
    EXPECT_EQ(zd_stringByUnescapingFromHTML("&#0;&#65535;"), "&#0;&#65535;");
    // Unescaping is a single pass: "&amp;amp;" yields "&amp;", not "&".
    EXPECT_EQ(zd_stringByUnescapingFromHTML("&eacute;t&eacute; &amp;amp;"), "\xC3\xA9t\xC3\xA9 &amp;");
    // Names are case-sensitive, and a surrogate reference stays as written, unlike in the XML
    // decoder.
    EXPECT_EQ(zd_stringByUnescapingFromHTML("&#65x; &LT; &#xD800; &thetasym;"), "&#65x; &LT; &#xD800; \xCF\x91");
    EXPECT_EQ(zd_stringByUnescapingFromHTML("a & b; &verylongname;"), "a & b; &verylongname;");
}

TEST(HTMLEscaping, RoundTripsThroughTheFullTable) {
    const std::string text = "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D <b>&</b> \xCE\xA9 \xE2\x82\xAC 5\xC2\xB0";
    EXPECT_EQ(zd_stringByUnescapingFromHTML(zd_stringByEscapingForAsciiHTML(text)), text);
}

} // namespace
} // namespace zd
