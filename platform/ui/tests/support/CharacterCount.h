// Characters, as the text views count their places, and bytes, as Pango and
// the reference layouts count them, read from the text itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace zd::test {

// The characters before `byte`.
inline size_t characterOf(const std::string& text, size_t byte) {
    return size_t(std::count_if(text.begin(), text.begin() + ptrdiff_t(std::min(byte, text.size())),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where the character `character` starts; the text's end past its last.
inline size_t byteOf(const std::string& text, size_t character) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == character) return i;
    }
    return text.size();
}

} // namespace zd::test
