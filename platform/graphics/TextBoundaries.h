// Where a string may be cut without splitting what the reader sees as one
// character: a letter with its combining marks, an emoji sequence, a
// Hangul syllable. Text layout breaks a word that is wider than its line at
// these places only, so accents and right-to-left letters stay whole.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zd {

// Byte offsets of the character boundaries of UTF-8 text, 0 and the size
// included; for empty text just {0}. Broken UTF-8 counts one byte a
// character.
std::vector<size_t> graphemeBoundaries(std::string_view text);

// Whether the text has letters of a script written without spaces between
// its words (Chinese, Japanese, Thai, Lao, Khmer, Burmese): the platform
// breaks their lines between characters or at the words it finds, where a
// layout that breaks at spaces cannot. Punctuation, digits and emoji do
// not count; broken UTF-8 is read as far as it is valid.
bool hasUnspacedScript(std::string_view text);

} // namespace zd
