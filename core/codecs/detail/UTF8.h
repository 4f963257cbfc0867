// Small UTF-8 helpers shared by the text codecs and the JSON codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zd::detail {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Appends c as UTF-8; a value that is no Unicode scalar value (a surrogate
// or beyond U+10FFFF) is appended as U+FFFD.
inline void appendUTF8(std::string& out, char32_t c) {
    if (!isScalarValue(c)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        char bytes[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                         static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// Length of the well-formed UTF-8 sequence at the start of [p, end), or 0
// when the bytes there are not one (overlong forms, surrogates and values
// beyond U+10FFFF are not well formed).
inline size_t validSequenceLength(const unsigned char* p, const unsigned char* end) {
    unsigned char b0 = p[0];
    if (b0 < 0x80) return 1;
    auto continuation = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Length of the bad bytes at p, where validSequenceLength answered 0: the
// longest start of a well-formed sequence found there, or the one byte that
// starts none. Each such stretch stands for one U+FFFD.
inline size_t invalidSequenceLength(const unsigned char* p, const unsigned char* end) {
    unsigned char b0 = p[0];
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    if (p + 1 >= end || p[1] < low || p[1] > high) return 1;
    size_t i = 2;
    while (i < length && p + i < end && p[i] >= 0x80 && p[i] <= 0xBF) ++i;
    return i;
}

// Decodes the code point at text[i] and moves i past it; a malformed byte
// reads as U+FFFD and is skipped alone.
inline char32_t nextCodePoint(std::string_view text, size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    size_t length = validSequenceLength(p, end);
    if (length == 0) {
        ++i;
        return kReplacementCharacter;
    }
    i += length;
    switch (length) {
    case 1: return p[0];
    case 2: return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3: return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
               (p[3] & 0x3F);
    }
}

inline bool isValidUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t length = validSequenceLength(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

} // namespace zd::detail
