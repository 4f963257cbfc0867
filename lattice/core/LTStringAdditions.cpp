/*
 * Implements the text helpers as free functions that keep no state between calls. The white-space
 * tests share one walk over code points and differ in their predicate, while trimming looks at
 * single bytes. Reading a query string cuts it at the raw separators first and only then sends
 * each key and value through the percent decoder, so an escaped "&" or "=" stays inside its value;
 * writing one encodes both before joining them. Version comparison slices each string at "a" and
 * treats just the alpha part as a number.
 */
#include "lattice/core/LTStringAdditions.h"

#include "core/codecs/detail/UTF8.h"
#include "lattice/core/LTMarkupStripper.h"
#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Crypto.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace zd {

namespace {

// Space separators (Unicode category Zs) and the tab.
bool isWhitespace(char32_t c) {
    // The range stops at U+200A, so the zero width space U+200B counts as text.
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// White space plus line and paragraph separators and the other line breaks.
bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// nextCodePoint() moves `i` past the character it reads. The first character that fails ends the
// walk; an empty text never calls the predicate and answers true.
template <typename Predicate> bool allCodePoints(std::string_view text, Predicate predicate) {
    for (size_t i = 0; i < text.size();)
        if (!predicate(detail::nextCodePoint(text, i))) return false;
    return true;
}

// The integer a text starts with, as the platform reads one: leading white
// space, an optional sign, digits; 0 when there are none; clamped to int.
long long leadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // Capping at INT_MAX + 1 after every digit keeps value * 10 from overflowing however many
    // digits follow, and still leaves room for INT_MIN: "-2147483648" reaches 2147483648 here, is
    // negated and passes the clamp unchanged.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

// string_view::compare() promises only the sign of its result, so it is brought down to -1, 0 or 1
// before versionStringCompare() hands it on.
int compareText(std::string_view a, std::string_view b) {
    int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

std::optional<std::string> removingPercentEscapes(std::string_view text, StringEncoding encoding) {
    // The shortcut is for UTF-8 alone: in another encoding even a text without escapes must go
    // through decodeString().
    if (text.find('%') == std::string_view::npos && encoding == UTF8StringEncoding) return std::string(text);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text, so a "%4" at the end gives -1 and the whole text
        // is refused. For "%2F" the digits are 2 and 15, and 2 * 16 + 15 = 47 is the byte of "/".
        int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Decoding waits until all bytes are gathered, because one character may be spread over
    // several escapes: "%C3%A9" is two bytes but a single "é" in UTF-8.
    return decodeString(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), encoding);
}

bool isWhitespaceAndNewlines(std::string_view text) { return allCodePoints(text, isWhitespaceOrNewline); }

bool isEmptyOrWhitespace(std::string_view text) { return allCodePoints(text, isWhitespace); }

std::string trimmedASCIIWhitespace(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::string stringByRemovingHTMLTags(std::string_view text) { return make<LTMarkupStripper>()->parse(text); }

Dictionary queryDictionaryUsingEncoding(std::string_view text, StringEncoding encoding) {
    Dictionary pairs;
    auto skipWhitespace = [&](size_t& i) {
        while (i < text.size()) {
            // Looks ahead with a copy, so `i` stays on the first character that is not white
            // space.
            size_t next = i;
            if (!isWhitespaceOrNewline(detail::nextCodePoint(text, next))) break;
            i = next;
        }
    };
    size_t i = 0;
    while (true) {
        skipWhitespace(i);
        if (i >= text.size()) break;
        size_t end = text.find_first_of("&;", i);
        std::string_view piece = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        i = end == std::string_view::npos ? text.size() : end;
        // The run of separators, with any white space between them.
        while (true) {
            skipWhitespace(i);
            if (i < text.size() && (text[i] == '&' || text[i] == ';'))
                ++i;
            else
                break;
        }
        // Happens when the text opens with a separator, as in "&a=1"; later runs of separators
        // were already consumed by the loop above.
        if (piece.empty()) continue;
        size_t equals = piece.find('=');
        // Both "a" and "a=b=c" are passed over whole, while "a=" goes on with an empty value.
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
        std::optional<std::string> key = removingPercentEscapes(piece.substr(0, equals), encoding);
        std::optional<std::string> value = removingPercentEscapes(piece.substr(equals + 1), encoding);
        if (key && value) pairs.set(std::move(*key), std::move(*value));
    }
    return pairs;
}

std::string stringByAddingQueryDictionary(std::string_view url, const Dictionary& query) {
    std::string joined;
    for (const auto& [key, value] : query) {
        // Each pair writes its "=", so `joined` is non-empty after the first pair even if that key
        // and value were both empty, and no "&" gets lost.
        if (!joined.empty()) joined += '&';
        std::string text = value.isString() ? std::string(value.string()) : value.stringValue();
        // UTF-8 holds every text, so these always encode.
        joined += urlEncodeUsingEncoding(key, UTF8StringEncoding).value_or(std::string());
        joined += '=';
        joined += urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(std::string());
    }
    std::string result(url);
    result += url.find('?') == std::string_view::npos ? '?' : '&';
    result += joined;
    return result;
}

int versionStringCompare(std::string_view version, std::string_view other) {
    struct Parts {
        std::string_view main;
        std::optional<std::string_view> alpha;
    };
    auto split = [](std::string_view text) {
        // The alpha slice runs from the first "a" to the next one, if any: "1.2a3a4" gives "1.2"
        // and "3".
        size_t a = text.find('a');
        if (a == std::string_view::npos) return Parts{text, std::nullopt};
        std::string_view rest = text.substr(a + 1);
        return Parts{text.substr(0, a), rest.substr(0, rest.find('a'))};
    };
    Parts mine = split(version), theirs = split(other);
    if (int order = compareText(mine.main, theirs.main); order != 0) return order;
    if (!mine.alpha && !theirs.alpha) return 0;
    if (!mine.alpha) return 1;
    if (!theirs.alpha) return -1;
    // As numbers, 3 is below 10, so "1.2a3" comes before "1.2a10", which plain text would order
    // the other way. An alpha part without digits, as in "1.2a", counts as 0.
    long long a = leadingInteger(*mine.alpha), b = leadingInteger(*theirs.alpha);
    return a < b ? -1 : a > b ? 1 : 0;
}

std::string md5Hash(std::string_view text) { return Crypto::md5Hex(text); }

std::string md5Hash(const Data& bytes) {
    Crypto::Digest digest = Crypto::md5(bytes);
    return Crypto::hex(digest.data(), digest.size());
}

std::optional<std::string> urlEncodeUsingEncoding(std::string_view text, StringEncoding encoding) {
    std::optional<std::string> bytes = encodeString(text, encoding);
    if (!bytes) return std::nullopt;
    // The escapes stand for bytes of the encoding, not for characters: "é" in UTF-8 becomes
    // "%C3%A9".
    return percentEscapeBytes(*bytes, "-._~");
}

} // namespace zd
