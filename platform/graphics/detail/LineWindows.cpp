#include "platform/graphics/detail/LineWindows.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/PreparedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zd::detail {

namespace {

// Windows of a text's beginning, which boxes show and draw again, are
// kept; the rest of a long text, read through once to measure it, would
// only push them out of the cache.
constexpr size_t kKeptPrefixBytes = LayoutCache::kMaxTextBytes / 4;

thread_local bool wholeOnly = false;

// Whether `at` follows a paragraph separator, so that the line there
// finds its direction itself.
bool followsBreak(std::string_view text, size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    return before == '\n' || before == '\r' || (at >= 3 && text.substr(at - 3, 3) == "\xE2\x80\xA9");
}

// Where the first paragraph of `text` ends, after its separator; the end
// of the text when it has none.
size_t paragraphEnd(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
        if (text[at] == '\n') return at + 1;
        if (text.substr(at, 3) == "\xE2\x80\xA9") return at + 3;
    }
    return text.size();
}

// Whether nothing in `window` after its first character may start a line
// but a cut between characters: one word, of letters or of anything else
// that keeps together. Pango cuts such a word the same in either wrap mode,
// and in character wrap several times faster.
bool isOneWord(std::string_view window) {
    if (window.find_first_of(" \n\r\t") != std::string_view::npos) return false;
    const glong characters = g_utf8_strlen(window.data(), gssize(window.size()));
    std::vector<PangoLogAttr> attributes(size_t(characters) + 1);
    pango_get_log_attrs(window.data(), int(window.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    for (glong i = 1; i < characters; ++i)
        if (attributes[size_t(i)].is_line_break || attributes[size_t(i)].is_mandatory_break) return false;
    return true;
}

// Characters that set a direction of their own or change another's:
// right-to-left letters and Arabic digits (their blocks), and the
// direction marks, embeddings, overrides and isolates.
bool setsDirection(gunichar c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isPlainCharacter(gunichar c) {
    if (setsDirection(c)) return false;
    switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_INHERITED: return true;
    default: return false;
    }
}

bool startsWithLatinLetter(std::string_view text) {
    const gunichar first = g_utf8_get_char_validated(text.data(), gssize(std::min<size_t>(text.size(), 6)));
    return first != gunichar(-1) && first != gunichar(-2) && g_unichar_isalpha(first) &&
           g_unichar_get_script(first) == G_UNICODE_SCRIPT_LATIN;
}

// Whether Pango would not break a line at byte `at` of the layout's text
// but between characters: the line there starts inside a word.
bool insideWord(PangoLayout* layout, std::string_view text, size_t at) {
    int count = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(layout, &count);
    const glong index = g_utf8_pointer_to_offset(text.data(), text.data() + at);
    return index < count && !attributes[index].is_line_break;
}

} // namespace

WholeLayoutScope::WholeLayoutScope() : before_(wholeOnly) { wholeOnly = true; }
WholeLayoutScope::~WholeLayoutScope() { wholeOnly = before_; }
bool WholeLayoutScope::active() { return wholeOnly; }

bool LineWindows::hasUnbrokenRun(std::string_view text) {
    // A place to break in every window's length of it: a space or line
    // break, or a letter of the scripts that break between any two
    // (the ideographs, kana and Hangul from U+3000 to U+D7FF).
    auto breaks = [](unsigned char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || (c >= 0xE3 && c <= 0xED);
    };
    for (size_t at = 0; at + kMaxWindowBytes <= text.size(); at += kMaxWindowBytes) {
        const std::string_view block = text.substr(at, kMaxWindowBytes);
        if (std::none_of(block.begin(), block.end(), [&](char c) { return breaks(static_cast<unsigned char>(c)); }))
            return true;
    }
    return false;
}

bool LineWindows::isPlain(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        uint64_t word;
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) {
            p += 8;
            continue;
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, gssize(std::min<ptrdiff_t>(end - p, 6)));
        if (c == gunichar(-1) || c == gunichar(-2)) { // read as U+FFFD
            ++p;
            continue;
        }
        if (!isPlainCharacter(c)) return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

LineWindows::LineWindows(PreparedText& text, const UIFont& font, LayoutShape shape, bool plain)
    : text_(text), font_(font), shape_(shape), plain_(plain) {
    // Enough for a line of narrow letters; a window found short grows.
    const double width = pango_units_to_double(std::max(shape.width, 0));
    const double narrowest = std::max(font.pointSize(), CGFloat(1)) * 0.25;
    bytesPerLine_ = size_t(std::clamp(std::ceil(width / narrowest), 8.0, 1e5));
}

bool LineWindows::next(int lines) {
    if (last_) return false;
    start_ = nextStart_;
    top_ = nextTop_;
    startsParagraph_ = nextStartsParagraph_;
    LayoutShape shape = shape_;
    shape.direction = nextDirection_;
    // One line more than wanted, since the last is never the text's own;
    // never less than a few lines of a wide box.
    size_t budget = std::min(bytesPerLine_ * (size_t(std::max(lines, 1)) + 1),
                             std::max(kMaxWindowBytes, bytesPerLine_ * 4));
    for (;;) {
        std::string_view window = text_.read(start_, budget);
        // A window that continues a paragraph ends with it: the paragraphs
        // after it find their own directions.
        if (shape.direction != PANGO_DIRECTION_NEUTRAL) window = window.substr(0, paragraphEnd(window));
        const bool final = text_.endsAt(start_ + window.size());
        if (shape_.wrap == PANGO_WRAP_WORD_CHAR) shape.wrap = isOneWord(window) ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
        layout_ = start_ < kKeptPrefixBytes ? layoutCache().layout(window, font_, shape)
                                            : makeLayout(window, font_, shape);
        const int count = pango_layout_get_line_count(layout_.get());
        if (final) {
            lines_ = count;
            last_ = true;
            return true;
        }
        // The last line the window holds may end early, where the window
        // does; of the lines before it, the window keeps those before the
        // last place the next window may start.
        PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
        int cut = 0;
        CGFloat cutTop = 0;
        const PangoLayoutLine* following = nullptr;
        for (int i = 0; i < count; ++i, pango_layout_iter_next_line(iter)) {
            if (i == 0) continue;
            const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            const size_t at = size_t(line->start_index);
            if (at > window.size()) break;
            // (The empty line after a window's closing line break starts the next paragraph.)
            const bool mayStart = at == window.size()
                                      ? followsBreak(window, at)
                                      : followsBreak(window, at) || insideWord(layout_.get(), window, at) ||
                                            (plain_ && startsWithLatinLetter(window.substr(at)));
            if (mayStart) {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                cut = i;
                cutTop = pango_units_to_double(logical.y);
                following = line;
            }
        }
        pango_layout_iter_free(iter);
        if (cut > 0) {
            lines_ = cut;
            const size_t at = size_t(following->start_index);
            nextStart_ = start_ + at;
            nextTop_ = top_ + cutTop;
            nextStartsParagraph_ = followsBreak(window, at);
            nextDirection_ = nextStartsParagraph_ ? PANGO_DIRECTION_NEUTRAL : PangoDirection(following->resolved_dir);
            return true;
        }
        // No place for the next window to start: a wider window.
        budget = budget > std::numeric_limits<size_t>::max() / 2 ? std::numeric_limits<size_t>::max() : budget * 2;
    }
}

} // namespace zd::detail
