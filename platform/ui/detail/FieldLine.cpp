#include "platform/ui/detail/FieldLine.h"

#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter

#include <algorithm>

namespace zd::detail {

namespace {

// Around a window's edge, how much of the text is read to find where a
// character as a reader sees it ends.
constexpr size_t kBoundarySlice = 64;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t codePointStart(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && isContinuation(text[at])) --at;
    return at;
}

// The end of a character as a reader sees it nearest to `at`, not after
// it (or not before it, `forward`). A character longer than the slice read
// (a letter under hundreds of marks) is cut between its code points.
size_t characterBoundary(std::string_view text, size_t at, bool forward) {
    at = codePointStart(text, at);
    if (at == 0 || at == text.size()) return at;
    const size_t from = codePointStart(text, at > kBoundarySlice ? at - kBoundarySlice : 0);
    const size_t to = codePointStart(text, std::min(text.size(), at + kBoundarySlice));
    // The slice's own ends are boundaries of the slice, not of the text.
    const std::vector<size_t> boundaries = graphemeBoundaries(text.substr(from, to - from));
    if (forward) {
        for (const size_t b : boundaries)
            if (from + b >= at && (from + b < to || to == text.size())) return from + b;
    } else {
        for (auto b = boundaries.rbegin(); b != boundaries.rend(); ++b)
            if (from + *b <= at && (*b > 0 || from == 0)) return from + *b;
    }
    return at;
}

} // namespace

void FieldLine::reset() {
    layout_.reset();
    placed_ = false;
    directionKnown_ = false;
}

void FieldLine::chooseWindow(std::string_view text, size_t changedFrom, size_t caret, size_t& begin,
                             size_t& end) const {
    if (text.size() <= kWholeBytes) {
        begin = 0;
        end = text.size();
        return;
    }
    auto from = [&](size_t start) {
        begin = start;
        end = characterBoundary(text, std::min(text.size(), start + kWindowBytes), /*forward=*/true);
    };
    const bool kept = layout_ && (changedFrom == kUnchanged || changedFrom >= begin_);
    if (kept && changedFrom == kUnchanged) {
        begin = begin_;
        end = end_;
    } else if (kept) {
        from(begin_);
    }
    const bool inMiddle = kept && (begin == 0 || caret >= begin + kWindowMargin) &&
                          (end == text.size() || caret + kWindowMargin <= end);
    if (!inMiddle || recentre_) from(characterBoundary(text, caret > kWindowBytes / 2 ? caret - kWindowBytes / 2 : 0, /*forward=*/false));
}

double FieldLine::startInLayout() const {
    return direction_ == PANGO_DIRECTION_RTL ? extent_.left + extent_.width : extent_.left;
}

double FieldLine::startX() const { return left_ + startInLayout(); }

void FieldLine::update(std::string_view text, size_t changedFrom, Caret caret, Look look) {
    caret.index = codePointStart(text, caret.index);
    const bool changed = changedFrom != kUnchanged;
    if (!directionKnown_ || (changed && (strongAt_ == std::string::npos || changedFrom <= strongAt_))) {
        // The paragraph's direction, for a window too: its first letter
        // that has one may lie far before it.
        const FirstStrongLetter letter = firstStrongLetter(text);
        const PangoDirection direction = letter.direction == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
        if (directionKnown_ && direction != direction_) changedFrom = 0; // all of it runs the other way now
        direction_ = direction;
        strongAt_ = letter.at;
        directionKnown_ = true;
    }
    size_t begin = 0, end = 0;
    chooseWindow(text, changedFrom, caret.index, begin, end);
    recentre_ = false;
    if (!layout_ || changedFrom != kUnchanged || begin != begin_ || end != end_) {
        const bool kept = layout_ && placed_;
        const bool sameStart = begin == begin_;
        const double start = kept ? startX() : 0;
        begin_ = begin;
        end_ = end;
        layout_ = paragraphLayout(text.substr(begin, end - begin), *look.font, direction_, 0);
        // One line whatever the text holds: a line break pasted in shows
        // as a glyph, and every place of the text stands on the line.
        pango_layout_set_single_paragraph_mode(layout_.get(), TRUE);
        extent_ = lineExtent(layout_.get(), 0);
        // The start stays where it stood; a window that moved keeps the
        // caret where it showed instead, its start being another letter.
        if (kept && sameStart) left_ = start - startInLayout();
        else if (kept) left_ = caretX_ - detail::caretX(layout_.get(), int(caret.index - begin_), caret.leansBack);
    }
    caret_ = caret;
    const double inLayout = detail::caretX(layout_.get(), int(caret.index - begin_), caret.leansBack);
    const double aligned = alignedX(look.alignment, direction_, look.width, extent_.width) - extent_.left;
    const bool whole = begin_ == 0 && end_ == text.size();
    if (whole && extent_.width <= look.width) {
        left_ = aligned;
    } else {
        if (!placed_) left_ = aligned;
        const double room = std::max(0.0, look.width - kCaretRoom);
        // No empty room beside the line's ends while it is wider than the field...
        const double lineLeft = left_ + extent_.left;
        if (lineLeft > 0) left_ -= lineLeft;
        else if (lineLeft + extent_.width < room) left_ += room - (lineLeft + extent_.width);
        // ...and the caret in sight.
        const double shown = left_ + inLayout;
        if (shown < 0) left_ -= shown;
        else if (shown > room) left_ -= shown - room;
    }
    placed_ = true;
    caretX_ = left_ + inLayout;
}

size_t FieldLine::stepInWindow(bool right) const {
    const int index = int(caret_.index - begin_);
    const std::vector<CaretPlace> places = visualPlaces(layout_.get(), extent_, 0, int(end_ - begin_));
    const double shown = detail::caretX(layout_.get(), index, caret_.leansBack) - extent_.left;
    const int moved = visualStep(places, index, shown, caret_.leansBack, right);
    return moved >= 0 ? begin_ + size_t(moved) : std::string::npos;
}

size_t FieldLine::step(std::string_view text, bool right, Look look) {
    if (!layout_) return std::string::npos;
    const size_t moved = stepInWindow(right);
    if (moved != std::string::npos || (begin_ == 0 && end_ == text.size())) return moved;
    // At a side of a window that is not the text's: the window again
    // around the caret shows what lies past it.
    recentre_ = true;
    update(text, kUnchanged, caret_, look);
    return stepInWindow(right);
}

FieldLine::Caret FieldLine::hit(double x) const {
    if (!layout_) return {};
    const CaretHit found = caretAtX(layout_.get(), 0, x - left_);
    return {begin_ + size_t(found.index), found.leansBack};
}

void FieldLine::paint(CGContext& context, double areaLeft, double top, double lineHeight) const {
    if (!layout_ || end_ == begin_) return;
    paintEditorLines(context, layout_.get(), {{extent_.line, areaLeft + left_ + extent_.left, top}}, lineHeight);
}

} // namespace zd::detail
