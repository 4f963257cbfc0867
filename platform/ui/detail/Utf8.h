// Counting in characters (code points) over UTF-8 text, as the text
// controls count their ranges.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zd::detail {

inline bool isUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline size_t codePointCount(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(),
                                [](char c) { return !isUtf8Continuation(static_cast<unsigned char>(c)); }));
}

// The byte offset of the code point at index (the end when past it).
inline size_t byteOffset(const std::string& text, size_t index) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isUtf8Continuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

// Text as an editor holds it: valid UTF-8 with no NUL, every broken byte
// and every NUL made U+FFFD, as a label shows them. A NUL would end the
// text where the layout library reads it, and a broken byte would count
// as no character, so what the view holds, lays out, counts and reports
// to its delegate is one and the same text.
std::string editableText(std::string_view text);

} // namespace zd::detail
