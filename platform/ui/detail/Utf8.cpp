#include "platform/ui/detail/Utf8.h"

#include <pango/pango.h> // the UTF-8 checks of the layout library that draws the text

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zd::detail {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t wordAt(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The bytes of a word that start a character: all but those whose top
// two bits are 10.
size_t startsIn(std::uint64_t word) { return 8 - size_t(std::popcount(word & ~(word << 1) & kHighBits)); }

bool startsCharacter(char c) { return !isUtf8Continuation(static_cast<unsigned char>(c)); }

} // namespace

size_t countCharacters(std::string_view text) {
    size_t count = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) count += startsIn(wordAt(text.data() + i));
    for (; i < text.size(); ++i) count += startsCharacter(text[i]);
    CharacterReadCount::add(text.size());
    return count;
}

size_t advanceCharacters(std::string_view text, size_t from, size_t characters) {
    size_t i = from;
    for (size_t here; i + 8 <= text.size() && (here = startsIn(wordAt(text.data() + i))) <= characters; i += 8)
        characters -= here;
    for (; i < text.size(); ++i) {
        if (!startsCharacter(text[i])) continue;
        if (characters == 0) break;
        --characters;
    }
    i = std::min(i, text.size());
    CharacterReadCount::add(i - std::min(from, i));
    return i;
}

size_t retreatCharacters(std::string_view text, size_t from, size_t characters) {
    size_t i = std::min(from, text.size());
    for (size_t here; i >= 8 && (here = startsIn(wordAt(text.data() + i - 8))) < characters; i -= 8) characters -= here;
    while (characters > 0 && i > 0)
        if (startsCharacter(text[--i])) --characters;
    CharacterReadCount::add(std::min(from, text.size()) - i);
    return i;
}

std::string editableText(std::string_view text) {
    // Valid UTF-8 without NUL, the common case, is taken as it is.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string made(valid);
    g_free(valid);
    return made;
}

} // namespace zd::detail
