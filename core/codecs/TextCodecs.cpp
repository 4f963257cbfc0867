/*
 * Converts text between plain and encoded forms: Base64 to bytes, XML and HTML references to
 * characters, characters to HTML references, and addresses to percent-escaped form. The functions
 * keep no state between calls; the XML and HTML decoders share readNumber() for the digits of
 * numeric references. Input a decoder can't make sense of is skipped in Base64 and copied through
 * as written in references, so it doesn't fail the call. The XML decoder builds its result front
 * to back, while the HTML unescaper rewrites a copy from back to front.
 */
#include "core/codecs/TextCodecs.h"

#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zd {

namespace {

// Base64 decoding table: 0-63 for the alphabet, and for everything else
// what the decoder makes of it.
constexpr signed char kEnd = -1, kWhiteSpace = -2, kInvalid = -3, kNul = -5;

constexpr std::array<signed char, 128> makeBase64DecodeTable() {
    std::array<signed char, 128> table{};
    for (auto& entry : table) entry = kInvalid;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The loop stops at 64 so that the terminating NUL of the alphabet literal gets no value.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    table['='] = kEnd;
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = kWhiteSpace;
    table[0] = kNul;
    return table;
}

constexpr std::array<signed char, 128> kBase64DecodeTable = makeBase64DecodeTable();

// Reads digits of the given base from text[i]; stops at the first other
// character. Saturates well above every code point so a long run can't wrap.
std::uint32_t readNumber(std::string_view text, size_t& i, int base, size_t& digits) {
    // On return i rests on the first character that is no digit, and digits tells a missing number
    // ("&#;") from a real zero ("&#0;"), which both give 0.
    std::uint32_t value = 0;
    digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        char c = text[i];
        bool digit = base == 16 ? hexDigitValue(c) >= 0 : (c >= '0' && c <= '9');
        if (!digit) break;
        value = std::min<std::uint32_t>(value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(hexDigitValue(c)),
                                        0x7FFFFFFF);
    }
    return value;
}

} // namespace

// ---------------------------------------------------------------- Base64

size_t EstimateBas64DecodedDataSize(size_t length) { return (length + 3) / 4 * 3; }

bool Base64DecodeData(const void* input, size_t inputLength, void* output, size_t* outputLength) {
    auto* out = static_cast<unsigned char*>(output);
    // A caller with nothing to decode may pass no buffer at all.
    if (*outputLength > 0) std::memset(out, '.', *outputLength);
    // The estimate counts padding and skipped characters too, so "TWE=" needs 3 bytes of room
    // although it decodes to 2. On refusal *outputLength keeps the caller's size.
    if (*outputLength < EstimateBas64DecodedDataSize(inputLength)) return false;

    const auto* in = static_cast<const unsigned char*>(input);
    size_t written = 0;
    std::uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < inputLength; ++i) {
        unsigned char c = in[i];
        // The table covers ASCII only; the range check keeps bytes of 128 and above from indexing
        // past it.
        signed char value = c < 128 ? kBase64DecodeTable[c] : kInvalid;
        if (value == kEnd) break;
        // The remaining negative codes are all skipped without touching bits or count, so a group
        // of four may be split by line breaks or stray bytes.
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // A final group of 2 or 3 characters carries 1 or 2 whole bytes.
    if (count == 2) {
        out[written++] = static_cast<unsigned char>(bits >> 4);
    } else if (count == 3) {
        // Three characters leave 18 bits, of which the lowest 2 are padding. "TWE=" gives 19, 22,
        // 4, so bits is 79236; shifted by 10 that is 77 ('M'), and shifted by 2 its low byte is 97
        // ('a'). A single leftover character holds only 6 bits, less than a byte, and is dropped.
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
    }
    *outputLength = written;
    return true;
}

// ---------------------------------------------------------------- XML entities

std::string stringByDecodingXMLEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);

    static constexpr std::pair<std::string_view, char> named[] = {
        {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};

    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        result.append(text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
        if (amp == std::string_view::npos) break;
        i = amp;
        std::string_view rest = text.substr(i);

        bool decoded = false;
        // The scan resumes behind the entity and doesn't look at the decoded character again, so
        // "&amp;lt;" becomes "&lt;" and not "<".
        for (auto [entity, character] : named) {
            if (rest.starts_with(entity)) {
                result += character;
                i += entity.size();
                decoded = true;
                break;
            }
        }
        if (decoded) continue;

        size_t semicolon = text.find(';', i);
        size_t stop = semicolon == std::string_view::npos ? text.size() : semicolon;
        if (rest.starts_with("&#")) {
            size_t p = i + 2;
            bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
            if (hex) ++p;
            size_t digits = 0;
            std::uint32_t value = readNumber(text, p, hex ? 16 : 10, digits);
            if (digits > 0) {
                detail::appendUTF8(result, value);
                // The ";" is optional after digits: "&#65 x" decodes to "A x", with p left on the
                // blank.
                i = p < text.size() && text[p] == ';' ? p + 1 : p;
                continue;
            }
            std::string_view unknown = text.substr(p, stop - p);
            zlog("Expected numeric character entity but got &#%s%.*s;", hex ? "x" : "",
                 static_cast<int>(unknown.size()), unknown.data());
        } else {
            std::string_view unknown = text.substr(i, stop - i);
            zlog("Unsupported XML character entity %.*s%s", static_cast<int>(unknown.size()), unknown.data(),
                 semicolon == std::string_view::npos ? "" : ";");
        }
        // Kept as it was, ";" included when there is one.
        size_t next = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
        result.append(text.substr(i, next - i));
        i = next;
    }
    return result;
}

// ---------------------------------------------------------------- URL escaping

std::string encodeURL(std::string_view text) {
    if (text.find(' ') == std::string_view::npos) return std::string(text);
    return percentEscapeURL(text);
}

std::string percentEscapeURL(std::string_view text) {
    // Unreserved and reserved characters of a URL, and "#" for a fragment.
    auto allowed = [](unsigned char c) {
        // strchr also matches the terminating NUL of its string, so a zero byte would pass as
        // allowed; the caller tests c != 0 first for that reason.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("-_.!~*'();/?:@&=+$,#", c) != nullptr;
    };
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // An address that is already partly escaped keeps its escapes.
        bool escape = c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0;
        // A "%" is kept only in front of two hex digits: "50% a%20b" becomes "50%25%20a%20b".
        // Escaping works byte by byte, so "é" (C3 A9) becomes "%C3%A9".
        if ((c != 0 && allowed(c)) || escape) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

// ---------------------------------------------------------------- HTML

std::string zd_stringByEscapingHTMLUsingTable(std::string_view text, std::span<const HTMLEscapeMap> table,
                                              bool escapingUnicode) {
    // Unchanged text is copied in runs: runStart marks the first byte not yet written, and a run
    // is flushed only when a character is replaced. For "a<b" with "<" in the table, "a" and the
    // entity are written at the "<", and "b" by the append after the loop.
    if (text.empty()) return {};
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    size_t runStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char32_t c = detail::nextCodePoint(text, i);
        // The binary search relies on the table being sorted by code point; an unsorted table
        // would miss entries.
        auto found = std::lower_bound(table.begin(), table.end(), c,
                                      [](const HTMLEscapeMap& entry, char32_t value) { return entry.codePoint < value; });
        bool named = found != table.end() && found->codePoint == c;
        // A malformed byte reads as U+FFFD. If the table doesn't list that, the byte stays in the
        // run as it is, or becomes "&#65533;" with escapingUnicode.
        if (!named && !(escapingUnicode && c > 127)) continue;
        result.append(text.substr(runStart, start - runStart));
        if (named)
            result += found->entity;
        else
            result += format("&#%u;", static_cast<unsigned>(c));
        runStart = i;
    }
    result.append(text.substr(runStart));
    return result;
}

std::string zd_stringByEscapingForHTML(std::string_view text) {
    return zd_stringByEscapingHTMLUsingTable(text, htmlShortEscapeTable(), false);
}

std::string zd_stringByEscapingForAsciiHTML(std::string_view text) {
    return zd_stringByEscapingHTMLUsingTable(text, htmlFullEscapeTable(), true);
}

namespace {

// The character a reference such as "&lt;" or "&#x42;" stands for, or 0.
char32_t resolveHTMLReference(std::string_view reference) {
    // The caller passes at least four characters, from "&" through ";", so indexes 1 and 2 exist.
    // Names are compared whole and by case, one after another, because the table is ordered by
    // code point and not by name.
    if (reference[1] != '#') {
        for (const HTMLEscapeMap& entry : htmlFullEscapeTable())
            if (reference == entry.entity) return entry.codePoint;
        return 0;
    }
    bool hex = reference[2] == 'x' || reference[2] == 'X';
    size_t i = hex ? 3 : 2;
    size_t digits = 0;
    std::uint32_t value = readNumber(reference, i, hex ? 16 : 10, digits);
    // The digits must run right up to the ";".
    if (digits == 0 || i != reference.size() - 1) return 0;
    // 0 is also the answer for "not resolved", so "&#0;" can't be decoded and stays as written.
    if (value < 1 || value > 0xFFFE) return 0;
    // A lone surrogate has no UTF-8 form; the reference stays as written.
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return value;
}

} // namespace

std::string zd_stringByUnescapingFromHTML(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string result(text);
    // Working from the end keeps the positions of the references still to
    // be handled valid while earlier text is rewritten.
    size_t searchEnd = result.size();
    while (searchEnd > 0) {
        // Each search ends just before the "&" handled last, so a character produced there isn't
        // taken up again: "&amp;lt;" becomes "&lt;" and stays so. The loop condition keeps
        // searchEnd - 1 from wrapping at zero.
        size_t amp = result.rfind('&', searchEnd - 1);
        if (amp == std::string::npos) break;
        searchEnd = amp;
        size_t semicolon = result.find(';', amp);
        if (semicolon == std::string::npos) continue;
        size_t length = semicolon - amp + 1;
        // Counted with "&" and ";", the shortest references such as "&lt;" or "&#9;" have 4
        // characters and the longest HTML 4 name, "&thetasym;", has 10. A numeric reference padded
        // with zeros beyond that length is left as written.
        if (length < 4 || length > 10) continue;
        char32_t c = resolveHTMLReference(std::string_view(result).substr(amp, length));
        if (c == 0) continue;
        std::string replacement;
        detail::appendUTF8(replacement, c);
        result.replace(amp, length, replacement);
    }
    return result;
}

} // namespace zd
