#include "platform/graphics/detail/LineWindows.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/PreparedText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zd::detail {

namespace {

// Windows of a text's beginning, which boxes show and draw again, are
// kept; the rest of a long text, read through once to measure it, would
// only push them out of the cache.
constexpr size_t kKeptPrefixBytes = LayoutCache::kMaxTextBytes / 4;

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

} // namespace

bool LineWindows::laidOutWhole(std::string_view text) {
    if (text.size() > kWholeTextBytes) return false;
    // A space or line break in every window's length of it: no word is
    // longer than two windows.
    for (size_t at = 0; at + kMaxWindowBytes <= text.size(); at += kMaxWindowBytes) {
        const std::string_view block = text.substr(at, kMaxWindowBytes);
        if (block.find(' ') == std::string_view::npos && block.find('\n') == std::string_view::npos) return false;
    }
    return true;
}

LineWindows::LineWindows(PreparedText& text, const UIFont& font, LayoutShape shape)
    : text_(text), font_(font), shape_(shape) {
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
        if (count >= 2) {
            lines_ = count - 1;
            PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
            for (int i = 0; i < lines_; ++i) pango_layout_iter_next_line(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const PangoLayoutLine* following = pango_layout_iter_get_line_readonly(iter);
            pango_layout_iter_free(iter);
            const size_t at = size_t(following->start_index);
            nextStart_ = start_ + at;
            nextTop_ = top_ + pango_units_to_double(logical.y);
            nextStartsParagraph_ = followsBreak(window, at);
            nextDirection_ = nextStartsParagraph_ ? PANGO_DIRECTION_NEUTRAL : PangoDirection(following->resolved_dir);
            return true;
        }
        // One line longer than the window: a wider window.
        budget = budget > std::numeric_limits<size_t>::max() / 2 ? std::numeric_limits<size_t>::max() : budget * 2;
    }
}

} // namespace zd::detail
