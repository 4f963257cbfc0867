// Counting in characters (code points) over UTF-8 text, as the text
// controls count their ranges.
#pragma once

#include "platform/foundation/detail/ReadCount.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zd::detail {

inline bool isUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The characters in `text`, read eight bytes at a time.
size_t countCharacters(std::string_view text);
// The byte where the character `characters` after the one starting at
// `from` starts (the text's end when past it), and the one `characters`
// before it (0 when past the start).
size_t advanceCharacters(std::string_view text, size_t from, size_t characters);
size_t retreatCharacters(std::string_view text, size_t from, size_t characters);

inline size_t codePointCount(const std::string& text) { return countCharacters(text); }

// The bytes the three counts above read: a test holds a key in a long
// text to the few it moves over.
using CharacterReadCount = ReadCount<struct CharacterReads>;

// The byte offset of the code point at index (the end when past it).
inline size_t byteOffset(const std::string& text, size_t index) { return advanceCharacters(text, 0, index); }

// Text as an editor holds it: valid UTF-8 with no NUL, every broken byte
// and every NUL made U+FFFD, as a label shows them. A NUL would end the
// text where the layout library reads it, and a broken byte would count
// as no character, so what the view holds, lays out, counts and reports
// to its delegate is one and the same text.
std::string editableText(std::string_view text);

} // namespace zd::detail
