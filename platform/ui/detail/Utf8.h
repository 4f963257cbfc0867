// Counting in characters (code points) over UTF-8 text, as the text
// controls count their ranges.
#pragma once

#include <algorithm>
#include <string>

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

} // namespace zd::detail
