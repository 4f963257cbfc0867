/*
 * Finds the byte offsets where text can be cut between visible characters, using Pango's analysis,
 * and separately scans text with GLib's Unicode tables for a letter of a script written without
 * spaces.
 */
#include "platform/graphics/TextBoundaries.h"

#include <pango/pango.h>

namespace zd {

std::vector<size_t> graphemeBoundaries(std::string_view text) {
    std::vector<size_t> at{0};
    if (text.empty()) return at;
    // Pango's analysis needs valid UTF-8, so one bad byte makes the whole text count by bytes:
    // three bytes give 0, 1, 2, 3.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        for (size_t i = 1; i <= text.size(); ++i) at.push_back(i);
        return at;
    }
    const glong characters = g_utf8_strlen(text.data(), gssize(text.size()));
    // One entry for the position before each character, and one for the end.
    std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
    pango_get_log_attrs(text.data(), int(text.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    const char* p = text.data();
    for (glong i = 1; i <= characters; ++i) {
        p = g_utf8_next_char(p);
        // Entry i describes the position after i characters, where p now stands. An "e" with a
        // combining acute, three bytes, gives 0 and 3.
        if (attributes[size_t(i)].is_cursor_position || i == characters) at.push_back(size_t(p - text.data()));
    }
    return at;
}

bool hasUnspacedScript(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Every such letter lies past U+0800: a text of Latin, Greek,
        // Cyrillic, Hebrew or Arabic is passed over a byte at a time.
        if (lead < 0xE0) {
            // Continuation bytes are also below 0xE0, so stepping through a two-byte letter is
            // harmless.
            ++at;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
        // Invalid or cut short: reading resumes at the next byte.
        if (c == gunichar(-1) || c == gunichar(-2)) {
            ++at;
            continue;
        }
        // Letters only: CJK punctuation and emoji belong to no script.
        const GUnicodeBreakType type = g_unichar_break_type(c);
        const bool unspaced = type == G_UNICODE_BREAK_IDEOGRAPHIC || type == G_UNICODE_BREAK_COMPLEX_CONTEXT ||
                              type == G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER;
        if (unspaced && g_unichar_get_script(c) != G_UNICODE_SCRIPT_COMMON) return true;
        at += size_t(g_utf8_next_char(text.data() + at) - (text.data() + at));
    }
    return false;
}

} // namespace zd
