/*
 * Checks AKBaseNStringEncoding by turning bytes into text and back, with the ready-made alphabets
 * and with alphabets given as strings. A factory hands out an encoder, setters change its padding
 * or ignored characters, and encode and decode then follow those settings. Bad text makes decode
 * give no value, a bad alphabet gives no encoder, and an unusable setting throws std::logic_error.
 */
#include "ads/AKBaseNStringEncoding.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// One input and its text in each encoding. The rows are filled by position, so the fields must
// keep this order.
struct Vector {
    const char* plain;
    const char* base64;
    const char* base32;
    const char* base32hex;
    const char* hex;
};

// RFC 4648, section 10.
const Vector kRFC4648[] = {
    {"", "", "", "", ""},
    {"f", "Zg==", "MY======", "CO======", "66"},
    {"fo", "Zm8=", "MZXQ====", "CPNG====", "666F"},
    {"foo", "Zm9v", "MZXW6===", "CPNMU===", "666F6F"},
    {"foob", "Zm9vYg==", "MZXW6YQ=", "CPNMUOG=", "666F6F62"},
    {"fooba", "Zm9vYmE=", "MZXW6YTB", "CPNMUOJ1", "666F6F6261"},
    {"foobar", "Zm9vYmFy", "MZXW6YTBOI======", "CPNMUOJ1E8======", "666F6F626172"},
};

TEST(BaseNStringEncoding, RFC4648VectorsRoundTrip) {
    auto base64 = AKBaseNStringEncoding::rfc4648Base64StringEncoding();
    auto base32 = AKBaseNStringEncoding::rfc4648Base32StringEncoding();
    auto base32hex = AKBaseNStringEncoding::rfc4648Base32HexStringEncoding();
    auto hex = AKBaseNStringEncoding::hexStringEncoding();
    for (const Vector& v : kRFC4648) {
        SCOPED_TRACE(v.plain);
        const std::pair<const Ref<AKBaseNStringEncoding>&, const char*> cases[] = {
            {base64, v.base64}, {base32, v.base32}, {base32hex, v.base32hex}, {hex, v.hex}};
        for (const auto& [encoding, text] : cases) {
            EXPECT_EQ(encoding->encodeString(v.plain), text);
            EXPECT_EQ(encoding->decode(text), bytes(v.plain));
        }
    }
}

TEST(BaseNStringEncoding, PaddingIsOptionalWhenDecodingAndChosenWhenEncoding) {
    auto base64 = AKBaseNStringEncoding::rfc4648Base64StringEncoding();
    EXPECT_EQ(base64->encodeString("abc"), "YWJj");
    EXPECT_EQ(base64->encodeString("ab"), "YWI=");
    base64->setDoPad(false);
    // "ab" is 16 bits, so three characters carry 18 and the last two bits are zero; a fourth place
    // would hold only padding.
    EXPECT_EQ(base64->encodeString("ab"), "YWI");
    EXPECT_EQ(base64->stringByDecoding("YWI"), "ab");
    EXPECT_EQ(base64->stringByDecoding("YWI="), "ab");

    auto websafe = AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding();
    websafe->setDoPad(false);
    // The bits 11111011 11111111 split into 62, 63 and 60; for the first two the web-safe alphabet
    // has - and _ instead of + and /.
    EXPECT_EQ(websafe->encode(Data{0xfb, 0xff}), "-_8");
    EXPECT_EQ(websafe->decode("-_8"), (Data{0xfb, 0xff}));
}

TEST(BaseNStringEncoding, PaddingOfACustomAlphabetReadsBackOrIsRefused) {
    auto octal = AKBaseNStringEncoding::stringEncodingWithString("abcdefgh");
    octal->setDoPad(true);
    std::string text = octal->encodeString("Hi");
    // "Hi" is 01001000 01101001, in threes 010 010 000 110 100 1 and two zero bits: 2 2 0 6 4 4,
    // or ccagee. Padding fills up to 8 characters, as 24 bits is the first length that is whole in
    // both bytes and characters.
    EXPECT_EQ(text, "ccagee==");
    EXPECT_EQ(octal->stringByDecoding(text), "Hi");
    octal->setPaddingChar('*');
    EXPECT_EQ(octal->encodeString("Hi"), "ccagee**");
    EXPECT_EQ(octal->stringByDecoding("ccagee**"), "Hi");
    EXPECT_FALSE(octal->decode("ccagee==")) << "the old padding is padding no more";

    // A padding character the decoder already reads would not come back.
    EXPECT_THROW(octal->setPaddingChar('a'), std::logic_error);
    EXPECT_EQ(octal->decode("aaa"), Data{0}) << "the alphabet keeps its character";
    auto hex = AKBaseNStringEncoding::hexStringEncoding();
    EXPECT_THROW(hex->setPaddingChar('a'), std::logic_error) << "a synonym";
    EXPECT_THROW(hex->setPaddingChar('\xc3'), std::logic_error);
    auto withEquals = AKBaseNStringEncoding::stringEncodingWithString("0123456789ABCDE=");
    // The padding character is = unless another is set, and here = is already the digit 15, as the
    // next check reads it.
    EXPECT_THROW(withEquals->setDoPad(true), std::logic_error);
    EXPECT_EQ(withEquals->decode("=0"), Data{0xf0});
}

TEST(BaseNStringEncoding, StrictDecodingRefusesWhatTheEncoderNeverWrites) {
    auto base64 = AKBaseNStringEncoding::rfc4648Base64StringEncoding();
    auto hex = AKBaseNStringEncoding::hexStringEncoding();
    const std::pair<Ref<AKBaseNStringEncoding>, const char*> refused[] = {
        {base64, "YW=I"},      // data after padding
        {base64, "YWJ"},       // the last character leaves non-zero bits
        {base64, "YW J"},      // a character outside the alphabet
        {base64, "Zm9v\xc3\xa9"}, // not ASCII
        {hex, "0g"},
        {hex, "6"},            // half a byte
    };
    for (const auto& [encoding, text] : refused) EXPECT_FALSE(encoding->decode(text)) << text;
    EXPECT_EQ(hex->decode("0a"), Data{10});
    EXPECT_EQ(hex->decode("0A"), Data{10});
    // The bytes themselves decode; what fails is making a string of them, as 0xff occurs nowhere
    // in UTF-8.
    EXPECT_FALSE(base64->stringByDecoding(base64->encode(Data{0xff, 0xfe}))) << "bytes that are no UTF-8";
}

TEST(BaseNStringEncoding, CrockfordSynonymsAndIgnoredCharacters) {
    auto crockford = AKBaseNStringEncoding::crockfordBase32StringEncoding();
    // "10" is the 10 bits 00001 00000: the byte 8 and two zero bits.
    const Data eight{8};
    for (const char* text : {"10", "1o", "1O", "i0", "I0", "l0", "LO"}) EXPECT_EQ(crockford->decode(text), eight) << text;
    EXPECT_EQ(crockford->decode("cscg"), crockford->decode("CSCG"));
    // Two refusals would also compare equal above, so this shows that there was a value.
    EXPECT_TRUE(crockford->decode("CSCG"));
    EXPECT_FALSE(crockford->decode("1-0"));
    crockford->ignoreCharacters("-");
    EXPECT_EQ(crockford->decode("1-0"), eight);
    EXPECT_THROW(crockford->ignoreCharacters("A"), std::logic_error);
}

TEST(BaseNStringEncoding, AlphabetsOtherThanPowersOfTwoOfDistinctASCIIGiveNoEncoder) {
    // In turn: three characters, a repeated 0, a single character that carries no bits, bytes
    // outside ASCII, and 256 characters, more than ASCII has. The fourth literal is split so that
    // the 1 is not read as part of the escape.
    EXPECT_FALSE(AKBaseNStringEncoding::stringEncodingWithString("012"));
    EXPECT_FALSE(AKBaseNStringEncoding::stringEncodingWithString("0120"));
    EXPECT_FALSE(AKBaseNStringEncoding::stringEncodingWithString("0"));
    EXPECT_FALSE(AKBaseNStringEncoding::stringEncodingWithString("0\xc3\xa9" "1"));
    EXPECT_FALSE(AKBaseNStringEncoding::stringEncodingWithString(std::string(256, 'a')));

    auto binary = AKBaseNStringEncoding::binaryStringEncoding();
    EXPECT_EQ(binary->encode(Data{0xa5}), "10100101");
    EXPECT_EQ(binary->decode("10100101"), Data{0xa5});
    EXPECT_EQ(binary->description(), "<Base2 StringEncoder: 01>");

    // Seven bits a character: any byte count round-trips.
    std::string alphabet;
    // The first character is NUL, which a std::string keeps, so neither alphabet nor text may pass
    // through a C string.
    for (int c = 0; c < 128; ++c) alphabet += static_cast<char>(c);
    auto base128 = AKBaseNStringEncoding::stringEncodingWithString(alphabet);
    ASSERT_TRUE(base128);
    const Data sample{0, 1, 2, 0xff, 0x80, 0x7f, 42, 0xaa, 0x55};
    for (size_t n = 0; n <= sample.size(); ++n) {
        const Data prefix(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string text = base128->encode(prefix);
        // Rounds n * 8 / 7 up, with no padding: 1 byte takes 14 / 7 = 2 characters, 7 take 62 / 7
        // = 8, and 8 take 70 / 7 = 10.
        EXPECT_EQ(text.size(), (n * 8 + 6) / 7);
        EXPECT_EQ(base128->decode(text), prefix);
    }
}

} // namespace
} // namespace zd
