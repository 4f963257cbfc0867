#include "platform/graphics/detail/Shortening.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LinePieces.h"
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

std::string trimEnd(std::string_view s) {
    const size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

std::string trimStart(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    return std::string(s.substr(first == std::string_view::npos ? s.size() : first));
}

// Part of a text as shown on one line: every hard break one space, as a
// line feed is. One left in would end the line there, and the "…" search
// would lay out all the lines after it at every step.
std::string flattened(std::string_view text) {
    if (findBreakStart(text) == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (const HardBreak found = hardBreakAt(text, at)) {
            out += ' ';
            at += found.length;
        } else {
            out += text[at++];
        }
    }
    return out;
}

// `text` without the spaces and hard breaks at its end, which a line
// trimmed at its end shows as none.
std::string_view withoutBlankEnd(std::string_view text) {
    for (;;) {
        if (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
            continue;
        }
        // A break is at most three bytes long: the one that ends the text.
        size_t at = text.size() > 3 ? text.size() - 3 : 0;
        while (at < text.size() && hardBreakAt(text, at).length != text.size() - at) ++at;
        if (at == text.size()) return text;
        text.remove_suffix(text.size() - at);
    }
}

// One line set in `direction` (LTR or RTL; NEUTRAL: its own), as a
// shortened text is drawn.
LayoutShape lineIn(PangoDirection direction) { return {-1, PANGO_WRAP_WORD_CHAR, direction}; }

double widthAlone(const std::string& text, const UIFont& font, PangoDirection direction) {
    return naturalWidth(detail::makeLayout(text, font, lineIn(direction)).get());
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
        if (part.whole || widthAlone(trimStart(part.text), font, PANGO_DIRECTION_NEUTRAL) > width) return part;
    }
}

// The text shortened with "…" at its head, middle or tail so that it fits
// the width on one line set in `direction`: as many characters kept as
// fit. The modes keep the logical front or back of the text, so "…" stands
// at the logical end for the tail, which a right-to-left line shows at its
// left.
std::string ellipsize(const std::string& text, const UIFont& font, double width, UILineBreakMode mode,
                      PangoDirection direction) {
    static const std::string ellipsis = "\u2026";
    // The tail keeps no spaces before "…": those at the text's end are
    // never kept, and a line of a megabyte of them is searched as none.
    if (mode == UILineBreakMode::TailTruncation && !text.empty() && text.back() == ' ')
        return ellipsize(trimEnd(text), font, width, mode, direction);
    const std::vector<size_t> at = boundaries(text);
    const size_t count = at.size() - 1;
    const std::string_view all = text;
    auto candidate = [&](size_t keep) {
        switch (mode) {
        case UILineBreakMode::HeadTruncation: return ellipsis + trimStart(all.substr(at[count - keep]));
        case UILineBreakMode::MiddleTruncation: {
            const size_t front = (keep + 1) / 2, back = keep / 2;
            return trimEnd(all.substr(0, at[front])) + ellipsis + trimStart(all.substr(at[count - back]));
        }
        default: return trimEnd(all.substr(0, at[keep])) + ellipsis;
        }
    };
    auto fits = [&](size_t keep) { return widthAlone(candidate(keep), font, direction) <= width; };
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
        const bool whole = text.endsAt(from + read.size());
        // Only what is measured is copied: a megabyte of spaces and breaks
        // trims to nothing at every step.
        if (whole || widthAlone(flattened(trim ? withoutBlankEnd(read) : read), font, PANGO_DIRECTION_NEUTRAL) > width)
            return {flattened(read), whole};
    }
}

// The text from `from` to its end on one line, shortened with "…" by the
// mode to fit the width. Only as much of a long text is read as the line
// could keep: its front for the tail, its back for the head, both for the
// middle. Each is read until it is wider than the line and an em, so no
// shortened line keeps all of it, and the result is that of the whole text.
namespace {

std::string shortenedText(PreparedText& text, size_t from, const UIFont& font, double width, UILineBreakMode mode,
                          PangoDirection direction, bool mayFit) {
    // All that is left, shortened; but shown as it is where it may fit and
    // does (a box's last line after an empty one, or with the last
    // paragraph beside the one before it, its breaks spaces): nothing is
    // cut, so no "…". Only a hostile text fits a line in more than a short
    // text's bytes. Its layout is kept: it is the line drawn where it fits,
    // and a box drawn again finds what it found.
    auto shortenRest = [&](const std::string& rest) {
        if (mayFit && rest.size() <= kWholeBytes &&
            naturalWidth(layoutCache().layout(rest, font, lineIn(direction)).get()) <= width)
            return rest;
        return ellipsize(rest, font, width, mode, direction);
    };
    // A short text is shortened whole, as it always was, with no reading
    // of its ends first; but not one whose tabs Pango sets slowly, each
    // try at a "…" laying out all of them again.
    if (text.original().size() <= kWholeBytes) {
        const std::string_view rest = text.rest(from);
        if (rest.size() <= kWholeBytes && LinePieces::setsQuickly(rest)) return shortenRest(flattened(rest));
    }
    const double beyond = std::max(width, 0.0) + font.pointSize();
    std::string kept;
    if (mode != UILineBreakMode::HeadTruncation) {
        LinePart front = frontWiderThan(text, from, font, beyond, /*trim=*/true);
        if (front.whole) return shortenRest(front.text);
        kept = std::move(front.text);
    }
    if (mode != UILineBreakMode::TailTruncation) {
        LinePart back = backWiderThan(text, from, font, beyond);
        if (back.whole) return shortenRest(back.text);
        kept += back.text;
    }
    return ellipsize(kept, font, width, mode, direction);
}

} // namespace

LayoutRef shortened(PreparedText& text, size_t from, const UIFont& font, double width, UILineBreakMode mode,
                    PangoDirection direction, bool mayFit) {
    return layoutCache().layout(shortenedText(text, from, font, width, mode, direction, mayFit), font, lineIn(direction));
}

} // namespace zd::detail
