/*
 * Recognises line and paragraph breaks in UTF-8 text. The search jumps to bytes that can begin a
 * break, and the matcher decides from the bytes there whether one does, how long it is and whether
 * it ends the paragraph.
 */
#include "platform/graphics/detail/HardBreak.h"

namespace zd::detail {

HardBreak hardBreakAt(std::string_view text, size_t at) {
    if (at >= text.size()) return {};
    const std::string_view rest = text.substr(at);
    switch (rest[0]) {
    case '\n': return {1, true};
    // CR LF counts as one break: in "a\r\nb" the break is at 1 and the text resumes at 3.
    case '\r': return {rest.size() > 1 && rest[1] == '\n' ? size_t(2) : size_t(1), true};
    case '\x0B':
    case '\x0C': return {1, false};
    case '\xC2': return rest.substr(0, 2) == "\xC2\x85" ? HardBreak{2, false} : HardBreak{};
    case '\xE2':
        if (rest.substr(0, 3) == "\xE2\x80\xA8") return {3, false};
        if (rest.substr(0, 3) == "\xE2\x80\xA9") return {3, true};
        return {};
    default: return {};
    }
}

BreakPlace nextHardBreak(std::string_view text, size_t from, bool insideParagraphs) {
    // A byte such as E2 also begins ordinary characters, so a failed match moves on one byte.
    for (size_t at = text.find_first_of(kHardBreakFirstBytes, from); at != std::string_view::npos;
         at = text.find_first_of(kHardBreakFirstBytes, at + 1)) {
        const HardBreak found = hardBreakAt(text, at);
        if (found && (found.endsParagraph || insideParagraphs)) return {at, at + found.length};
    }
    return {};
}

} // namespace zd::detail
