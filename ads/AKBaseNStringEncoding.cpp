/*
 * Converts between bytes and characters that each carry shift_ bits, highest bits first. charMap_
 * gives the character for a value; reverseCharMap_ gives the value for a character, or a negative
 * mark for unmapped, padding or ignored. The factories check an alphabet, then claim synonyms or
 * padding in the reverse table, where a character with an alphabet value is never given another
 * meaning. encode and decode both run their bits through a small buffer that holds just those not
 * yet written out.
 */
#include "ads/AKBaseNStringEncoding.h"

#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Log.h"

#include <numeric>
#include <stdexcept>

namespace zd {

namespace {

// Subtracting one flips the lowest set bit and those below it, so a power of two shares no bit
// with its predecessor: 32 & 31 is 0, but 12 & 11 is 8.
bool isPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

Ref<AKBaseNStringEncoding> padded(Ref<AKBaseNStringEncoding> encoding) {
    // This already claims '=' in the reverse table, so the setPaddingChar call that follows finds
    // its mark in place and returns early.
    encoding->setDoPad(true);
    encoding->setPaddingChar('=');
    return encoding;
}

} // namespace

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::stringEncodingWithString(std::string_view alphabet) {
    if (!isASCII(alphabet) || alphabet.size() < 2 || alphabet.size() > 128 || !isPowerOfTwo(alphabet.size()))
        return nullptr;
    // The ASCII test above keeps every index below 128.
    std::array<bool, 128> seen{};
    for (char c : alphabet) {
        if (seen[static_cast<unsigned char>(c)]) return nullptr;
        seen[static_cast<unsigned char>(c)] = true;
    }
    return make<AKBaseNStringEncoding>(Token{}, alphabet);
}

AKBaseNStringEncoding::AKBaseNStringEncoding(Token, std::string_view alphabet) : charMap_(alphabet) {
    reverseCharMap_.fill(kUnmapped);
    for (size_t i = 0; i < charMap_.size(); ++i) reverseCharMap_[static_cast<unsigned char>(charMap_[i])] = static_cast<int>(i);
    while ((size_t{1} << shift_) < charMap_.size()) ++shift_;
    // shift_ is now the number of bits per character, and padLen_ the smallest group of characters
    // that fills whole bytes. With 64 characters shift_ is 6, mask_ 63 and padLen_ 24 / 6 = 4;
    // with 32 they are 5, 31 and 40 / 5 = 8.
    mask_ = (1u << shift_) - 1;
    padLen_ = std::lcm(8, shift_) / shift_;
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::binaryStringEncoding() { return stringEncodingWithString("01"); }

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::hexStringEncoding() {
    auto encoding = stringEncodingWithString("0123456789ABCDEF");
    encoding->addDecodeSynonyms("AaBbCcDdEeFf");
    return encoding;
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::rfc4648Base32StringEncoding() {
    return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"));
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::rfc4648Base32HexStringEncoding() {
    return padded(stringEncodingWithString("0123456789ABCDEFGHIJKLMNOPQRSTUV"));
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::crockfordBase32StringEncoding() {
    auto encoding = stringEncodingWithString("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    // Besides lower case, this makes "i", "I", "l" and "L" read as 1. "U" is in neither string, so
    // decoding refuses it.
    encoding->addDecodeSynonyms("0oO1iIlLAaBbCcDdEeFfGgHhJjKkMmNnPpQqRrSsTtVvWwXxYyZz");
    return encoding;
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::rfc4648Base64StringEncoding() {
    return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
}

Ref<AKBaseNStringEncoding> AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding() {
    return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
}

void AKBaseNStringEncoding::setPaddingChar(char c) {
    // Padding must read back as padding: a character the decoder already
    // reads (or skips), or one it refuses, would not.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 128) throw std::logic_error("Padding character not ASCII");
    // Both tests are needed: '=' is the padding character from the start, but has no mark in the
    // table until something claims it.
    if (c == paddingChar_ && reverseCharMap_[code] == kPadding) return;
    if (reverseCharMap_[code] != kUnmapped) throw std::logic_error("Character already mapped");
    const auto old = static_cast<unsigned char>(paddingChar_);
    // The old character is released only if it carries the padding mark; otherwise its entry may
    // be an alphabet value that must stay.
    if (reverseCharMap_[old] == kPadding) reverseCharMap_[old] = kUnmapped;
    paddingChar_ = c;
    reverseCharMap_[code] = kPadding;
}

void AKBaseNStringEncoding::setDoPad(bool doPad) {
    if (doPad) {
        int& entry = reverseCharMap_[static_cast<unsigned char>(paddingChar_)];
        // Turning padding off later leaves this mark in place, so decode still accepts the
        // character; doPad_ itself affects encode alone.
        if (entry == kUnmapped) entry = kPadding;
        if (entry != kPadding) throw std::logic_error("Character already mapped");
    }
    doPad_ = doPad;
}

void AKBaseNStringEncoding::addDecodeSynonyms(std::string_view synonyms) {
    int previous = kUnmapped;
    for (char c : synonyms) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 128) continue;
        int& entry = reverseCharMap_[code];
        // A character that already has a meaning keeps it and becomes the source for those after
        // it. Unmapped characters at the start have no source and stay unmapped.
        if (entry == kUnmapped) entry = previous;
        previous = entry;
    }
}

void AKBaseNStringEncoding::ignoreCharacters(std::string_view characters) {
    for (char c : characters) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 128) continue;
        if (reverseCharMap_[code] != kUnmapped) throw std::logic_error("Character already mapped");
        reverseCharMap_[code] = kIgnored;
    }
}

std::string AKBaseNStringEncoding::encode(std::span<const std::uint8_t> bytes) const {
    if (bytes.empty()) return {};
    // Both divisions round up. One byte in base 64 needs (8 + 5) / 6 = 2 characters, and padding
    // raises that to (2 + 3) / 4 * 4 = 4.
    size_t length = (bytes.size() * 8 + static_cast<size_t>(shift_) - 1) / static_cast<size_t>(shift_);
    if (doPad_) length = (length + static_cast<size_t>(padLen_) - 1) / static_cast<size_t>(padLen_) * static_cast<size_t>(padLen_);
    std::string out;
    out.reserve(length);
    unsigned buffer = 0;
    int bitsLeft = 0;
    for (std::uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bitsLeft += 8;
        while (bitsLeft >= shift_) {
            bitsLeft -= shift_;
            out += charMap_[(buffer >> bitsLeft) & mask_];
        }
        // Drops the bits already written. At most 6 remain, so adding the next byte cannot
        // overflow the buffer.
        buffer &= (1u << bitsLeft) - 1;
    }
    // The last bits move to the top of their character, with zeros below. The byte 0x4D gives
    // 010011 and 010000, so padded base 64 writes "TQ==".
    if (bitsLeft > 0) out += charMap_[(buffer << (shift_ - bitsLeft)) & mask_];
    if (doPad_) out.append(length - out.size(), paddingChar_);
    if (out.size() != length) throw std::logic_error("Underflowed output buffer");
    return out;
}

std::string AKBaseNStringEncoding::encodeString(std::string_view text) const {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Data> AKBaseNStringEncoding::decode(std::string_view text) const {
    if (!isASCII(text)) return std::nullopt;
    Data out;
    out.reserve(text.size() * static_cast<size_t>(shift_) / 8);
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        const int value = reverseCharMap_[static_cast<unsigned char>(c)];
        if (value == kPadding) {
            // Padding is noted but not counted: "TQ" and "TQ==" both decode to 0x4D. A character
            // with a value after it ends the decoding.
            padding = true;
            continue;
        }
        if (value == kIgnored) continue;
        if (value == kUnmapped || padding) return std::nullopt;
        buffer = (buffer << shift_) | static_cast<unsigned>(value);
        bits += shift_;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
            // Keeps the bits that do not yet make a byte, for the next character or the final
            // test. "TQ" leaves 0 and passes; "TR" leaves 1 and is refused.
            buffer &= (1u << bits) - 1;
        }
    }
    // Bits left over must be the zero filling of the last character.
    if (buffer != 0) return std::nullopt;
    return out;
}

std::optional<std::string> AKBaseNStringEncoding::stringByDecoding(std::string_view text) const {
    std::optional<Data> bytes = decode(text);
    if (!bytes) return std::nullopt;
    std::string string(bytes->begin(), bytes->end());
    if (!detail::isValidUTF8(string)) return std::nullopt;
    return string;
}

std::string AKBaseNStringEncoding::description() const {
    return format("<Base%d StringEncoder: %s>", 1 << shift_, charMap_.c_str());
}

} // namespace zd
