/*
 * Recognises hard line breaks in UTF-8 text, either at a known position or by searching forward.
 * The search works in two steps: a fast scan finds a byte that could start a break, then an exact
 * check of the bytes there decides whether one does. Positions and lengths are in bytes
 * throughout, and "\r\n" counts as one break when approached from either end.
 */
#include "platform/graphics/HardBreak.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace zd {

// The first byte picks the candidate and the longer sequences are then compared in full. substr
// stops at the end of the text, so a sequence cut short there does not match. Asked at the "\n" of
// a "\r\n" it reports that byte alone, so callers should step over a break by its length.
HardBreak hardBreakAt(std::string_view text, size_t at) {
    if (at >= text.size()) return {};
    const std::string_view rest = text.substr(at);
    switch (rest[0]) {
    case '\n': return {1, true};
    case '\r': return {standsInsideBreak(text, at + 1) ? size_t(2) : size_t(1), true};
    case '\x0B':
    case '\x0C': return {1, false};
    case '\xC2': return rest.substr(0, 2) == "\xC2\x85" ? HardBreak{2, false} : HardBreak{};
    case '\xE2':
        if (rest.substr(0, 3) == kLineSeparator) return {3, false};
        if (rest.substr(0, 3) == "\xE2\x80\xA9") return {3, true};
        return {};
    default: return {};
    }
}

HardBreak hardBreakBefore(std::string_view text, size_t at) {
    // A position between "\r" and "\n" has no break before it, which also means that a "\r"
    // reached below is not followed by "\n".
    if (at == 0 || at > text.size() || standsInsideBreak(text, at)) return {};
    const std::string_view before = text.substr(0, at);
    switch (before.back()) {
    case '\n': return {standsInsideBreak(text, at - 1) ? size_t(2) : size_t(1), true};
    case '\r': return {1, true};
    case '\x0B':
    case '\x0C': return {1, false};
    // These last bytes also end other characters, so the whole sequence is compared: U+00C5 is C3
    // 85 and is no break.
    case '\x85': return before.ends_with("\xC2\x85") ? HardBreak{2, false} : HardBreak{};
    case '\xA8': return before.ends_with(kLineSeparator) ? HardBreak{3, false} : HardBreak{};
    case '\xA9': return before.ends_with("\xE2\x80\xA9") ? HardBreak{3, true} : HardBreak{};
    default: return {};
    }
}

namespace {

// The bytes breaks of some kinds may start with: each in a table, and each
// eight times over in a word, for a word at a time.
template <size_t N>
struct FirstBytes {
    std::array<bool, 256> starts{};
    // N must be at least the number of distinct bytes given. A slot left at zero would flag words
    // holding a NUL, which costs a look at each byte but does not change the result.
    std::array<std::uint64_t, N> words{};

    explicit FirstBytes(std::initializer_list<std::string_view> sets) {
        size_t count = 0;
        for (const std::string_view set : sets)
            for (const char c : set) {
                const auto byte = static_cast<unsigned char>(c);
                // A byte listed in two sets takes one word.
                if (starts[byte]) continue;
                starts[byte] = true;
                words.at(count++) = std::uint64_t{0x0101010101010101} * byte;
            }
    }

    size_t find(std::string_view text, size_t from) const {
        constexpr std::uint64_t ones = 0x0101010101010101, highs = ones * 0x80;
        for (size_t at = from; at < text.size();) {
            if (at + sizeof(std::uint64_t) <= text.size()) {
                // The high bit of each byte of the word that is one of these.
                std::uint64_t word, found = 0;
                // Copied because the text may start at any address, not one aligned for a 64-bit
                // read.
                std::memcpy(&word, text.data() + at, sizeof word);
                for (const std::uint64_t each : words) {
                    // Bytes equal to the one sought become 0, and subtracting 1 from a 0 byte sets
                    // its high bit while ~v keeps it: 0A against 0A gives FF, 41 against 0A gives
                    // 4B and then 0. The test is only whether any bit is set in the word, so byte
                    // order does not matter.
                    const std::uint64_t v = word ^ each;
                    found |= (v - ones) & ~v;
                }
                if ((found & highs) == 0) {
                    at += sizeof word;
                    continue;
                }
            }
            // Reached for a word with a match, or for the last bytes too few to fill one; the
            // table then finds the first match in text order.
            for (const size_t end = std::min(at + sizeof(std::uint64_t), text.size()); at < end; ++at)
                if (starts[static_cast<unsigned char>(text[at])]) return at;
        }
        return std::string_view::npos;
    }
};

// U+2028 starts with the byte U+2029 does, so any break starts with one of
// a paragraph's first bytes or one of those Pango runs past.
static_assert(kParagraphBreakFirstBytes.find(kLineSeparator[0]) != std::string_view::npos);
constexpr size_t kParagraphCount = kParagraphBreakFirstBytes.size(), kRunPastCount = kRunPastBreakFirstBytes.size();

} // namespace

// The tables are built once, on the first call, and only read afterwards. A result is just a
// candidate, to be confirmed with hardBreakAt.
size_t findBreakStart(std::string_view text, size_t from, BreakKinds kinds) {
    static const FirstBytes<kParagraphCount> paragraph{kParagraphBreakFirstBytes};
    static const FirstBytes<kRunPastCount> runPast{kRunPastBreakFirstBytes};
    static const FirstBytes<kParagraphCount + kRunPastCount> any{kParagraphBreakFirstBytes, kRunPastBreakFirstBytes};
    switch (kinds) {
    case BreakKinds::Paragraph: return paragraph.find(text, from);
    case BreakKinds::RunPastByPango: return runPast.find(text, from);
    case BreakKinds::Any: break;
    }
    return any.find(text, from);
}

// Skips candidates that turn out to be other characters, or line breaks inside a paragraph when
// those are not wanted. In "a–b\nc" the dash starts with E2 at 1 and is rejected, and the "\n"
// gives at 5 and next 6. For a break at the very end, next equals the text's size.
BreakPlace nextHardBreak(std::string_view text, size_t from, bool insideParagraphs) {
    const BreakKinds kinds = insideParagraphs ? BreakKinds::Any : BreakKinds::Paragraph;
    for (size_t at = findBreakStart(text, from, kinds); at != std::string_view::npos;
         at = findBreakStart(text, at + 1, kinds)) {
        const HardBreak found = hardBreakAt(text, at);
        if (found && (found.endsParagraph || insideParagraphs)) return {at, at + found.length};
    }
    return {};
}

} // namespace zd
