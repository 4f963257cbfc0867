#include "platform/graphics/detail/Shortening.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/PreparedText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zd::detail {

namespace {

// Offsets of the code point boundaries of a UTF-8 string, 0 and size included.
std::vector<size_t> boundaries(const std::string& text) {
    std::vector<size_t> at{0};
    for (const char* p = text.c_str(); *p;) {
        p = g_utf8_next_char(p);
        at.push_back(size_t(p - text.c_str()));
    }
    return at;
}

std::string trimEnd(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string trimStart(std::string s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return s.substr(n);
}

// Part of a text as shown on one line: line breaks become spaces.
std::string flattened(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

double widthAlone(const std::string& text, const UIFont& font) {
    return naturalWidth(detail::makeLayout(text, font).get());
}

// A text up to this long is shortened whole: it costs little.
constexpr size_t kWholeBytes = 4096;

// How much text to try first for a part of a line `width` wide: a line of
// narrow letters. A part found narrower is tried again twice as long.
size_t bytesToTry(double width, const UIFont& font) {
    const double narrowest = std::max(double(font.pointSize()), 1.0) * 0.25;
    return size_t(std::clamp(std::ceil(std::max(width, 0.0) / narrowest), 16.0, double(LinePieces::kPieceBytes)));
}

// The end of the text after `from`, as far back as it takes to be wider
// than `width` on one line (spaces at its start left out), or all of the
// text from `from`.
LinePart backWiderThan(PreparedText& text, size_t from, const UIFont& font, double width) {
    for (size_t bytes = bytesToTry(width, font);; bytes *= 2) {
        PreparedText::Ending ending = text.ending(from, bytes);
        LinePart part{flattened(ending.text), ending.whole};
        if (part.whole || widthAlone(trimStart(part.text), font) > width) return part;
    }
}

// The text shortened with "…" at its head, middle or tail so that it fits
// the width on one line: as many characters kept as fit.
std::string ellipsize(const std::string& text, const UIFont& font, double width, UILineBreakMode mode) {
    static const std::string ellipsis = "\u2026";
    const std::vector<size_t> at = boundaries(text);
    const size_t count = at.size() - 1;
    auto candidate = [&](size_t keep) {
        switch (mode) {
        case UILineBreakMode::HeadTruncation: return ellipsis + trimStart(text.substr(at[count - keep]));
        case UILineBreakMode::MiddleTruncation: {
            const size_t front = (keep + 1) / 2, back = keep / 2;
            return trimEnd(text.substr(0, at[front])) + ellipsis + trimStart(text.substr(at[count - back]));
        }
        default: return trimEnd(text.substr(0, at[keep])) + ellipsis;
        }
    };
    auto fits = [&](size_t keep) { return widthAlone(candidate(keep), font) <= width; };
    // Widths grow with what is kept: search for the most that fits.
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid; else hi = mid - 1;
    }
    return candidate(lo);
}

} // namespace

LinePart frontWiderThan(PreparedText& text, size_t from, const UIFont& font, double width, bool trim) {
    for (size_t bytes = bytesToTry(width, font);; bytes *= 2) {
        const std::string_view read = text.read(from, bytes);
        LinePart part{flattened(read), text.endsAt(from + read.size())};
        if (part.whole || widthAlone(trim ? trimEnd(part.text) : part.text, font) > width) return part;
    }
}

// The text from `from` to its end on one line, shortened with "…" by the
// mode to fit the width. Only as much of a long text is read as the line
// could keep: its front for the tail, its back for the head, both for the
// middle. Each is read until it is wider than the line and an em, so no
// shortened line keeps all of it, and the result is that of the whole text.
std::string shortened(PreparedText& text, size_t from, const UIFont& font, double width, UILineBreakMode mode) {
    // A short text is shortened whole, as it always was, with no reading
    // of its ends first.
    if (WholeLayoutScope::active() || text.original().size() <= kWholeBytes)
        return ellipsize(flattened(text.rest(from)), font, width, mode);
    const double beyond = std::max(width, 0.0) + font.pointSize();
    std::string kept;
    if (mode != UILineBreakMode::HeadTruncation) {
        LinePart front = frontWiderThan(text, from, font, beyond, /*trim=*/true);
        if (front.whole) return ellipsize(front.text, font, width, mode);
        kept = std::move(front.text);
    }
    if (mode != UILineBreakMode::TailTruncation) {
        LinePart back = backWiderThan(text, from, font, beyond);
        if (back.whole) return ellipsize(back.text, font, width, mode);
        kept += back.text;
    }
    return ellipsize(kept, font, width, mode);
}

} // namespace zd::detail
