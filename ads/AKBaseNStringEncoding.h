// AKBaseNStringEncoding: bytes to text and back over any alphabet whose
// size is a power of two from 2 to 128.
//
// The factories give binary, hexadecimal, the base-32 and base-64 alphabets
// of RFC 4648 and Crockford's base-32. The ads decode their built-in button
// images with standard base-64 and send the location parameter in web-safe
// base-64 without padding. Decoding is strict: a character outside the
// alphabet, data after padding or non-zero bits left over at the end give
// nullopt. Synonyms (lower-case hex, Crockford's "o" for 0) and ignored
// characters can be added to the decoder.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zd {

class AKBaseNStringEncoding : public Object {
public:
    // Null unless the alphabet is ASCII, 2 to 128 characters long, a power
    // of two long and free of repeated characters.
    static Ref<AKBaseNStringEncoding> stringEncodingWithString(std::string_view alphabet);

    static Ref<AKBaseNStringEncoding> binaryStringEncoding();
    static Ref<AKBaseNStringEncoding> hexStringEncoding();
    static Ref<AKBaseNStringEncoding> rfc4648Base32StringEncoding();
    static Ref<AKBaseNStringEncoding> rfc4648Base32HexStringEncoding();
    static Ref<AKBaseNStringEncoding> crockfordBase32StringEncoding();
    static Ref<AKBaseNStringEncoding> rfc4648Base64StringEncoding();
    static Ref<AKBaseNStringEncoding> rfc4648Base64WebsafeStringEncoding();

    std::string encode(std::span<const std::uint8_t> bytes) const;
    std::string encode(const Data& bytes) const { return encode(std::span<const std::uint8_t>(bytes)); }
    std::string encodeString(std::string_view text) const;
    std::optional<Data> decode(std::string_view text) const;
    // The decoded bytes read as UTF-8 text; nullopt when they are not.
    std::optional<std::string> stringByDecoding(std::string_view text) const;

    // Padding always reads back: a padding character the alphabet, a
    // synonym or an ignored character already uses, or one outside ASCII,
    // is a programming error (std::logic_error), and so is turning padding
    // on while the padding character ("=" at first) is such a one.
    bool doPad() const { return doPad_; }
    void setDoPad(bool doPad);
    char paddingChar() const { return paddingChar_; }
    void setPaddingChar(char c);

    // Each unmapped character decodes like the one before it in the text:
    // "0oO" makes "o" and "O" read as "0".
    void addDecodeSynonyms(std::string_view synonyms);
    // Characters skipped when decoding; one that already has a value is a
    // programming error (std::logic_error "Character already mapped").
    void ignoreCharacters(std::string_view characters);

    // "<Base64 StringEncoder: ABC...>"
    std::string description() const;

    // Use stringEncodingWithString(); public for make<>.
    struct Token {
        explicit Token() = default;
    };
    AKBaseNStringEncoding(Token, std::string_view alphabet);

private:
    static constexpr int kUnmapped = -1, kPadding = -2, kIgnored = -3;

    std::string charMap_;
    std::array<int, 128> reverseCharMap_;
    int shift_ = 0;
    unsigned mask_ = 0;
    bool doPad_ = false;
    char paddingChar_ = '=';
    int padLen_ = 0;
};

// The same encoder under its other name.
using BaseNStringEncoding = AKBaseNStringEncoding;

} // namespace zd
