#include "platform/ui/detail/FieldLine.h"

#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter
#include "platform/graphics/detail/TextBlock.h"    // alignedX
#include "platform/graphics/detail/WindowRule.h"

#include <algorithm>

namespace zd::detail {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t codePointStart(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && isContinuation(text[at])) --at;
    return at;
}

} // namespace

void FieldLine::reset() {
    window_.clear();
    levels_.clear();
    placed_ = false;
    directionKnown_ = false;
}

bool FieldLine::keepsInSight(std::string_view text, FieldWindow::Anchor anchor) const {
    if (!window_.laidOut()) return false;
    if (window_.whole()) return true;
    switch (anchor.kind) {
    case FieldWindow::Anchor::LeftEnd: return window_.reachesLeftEnd();
    case FieldWindow::Anchor::RightEnd: return window_.reachesRightEnd();
    case FieldWindow::Anchor::Character: break;
    }
    const std::optional<size_t> left = window_.bytesBeside(text, anchor.at, /*right=*/false);
    const std::optional<size_t> right = window_.bytesBeside(text, anchor.at, /*right=*/true);
    return left && right && (window_.reachesLeftEnd() || *left >= kMarginBytes) &&
           (window_.reachesRightEnd() || *right >= kMarginBytes);
}

double FieldLine::placedLeft(std::string_view text, const FieldWindow& old, Change change, Caret caret) const {
    // The line's start, where both show it, stays where it stood...
    const bool rightToLeft = direction_ == PANGO_DIRECTION_RTL;
    if (rightToLeft ? old.reachesRightEnd() && window_.reachesRightEnd() : old.reachesLeftEnd() && window_.reachesLeftEnd())
        return rightToLeft ? left_ + old.width() - window_.width() : left_;
    // ...else a character that both show and no edit touched, the nearest
    // to the line's start: what lies before an edit on screen stays...
    std::vector<size_t> candidates = window_.pieceEnds(text);
    if (rightToLeft) std::reverse(candidates.begin(), candidates.end());
    for (const size_t at : candidates) {
        size_t before = at;
        if (!change.none() && at >= change.from) {
            if (at < change.newTo) continue;
            before = at - change.newTo + change.oldTo;
        }
        const std::optional<double> was = old.leftEdgeOf(before), is = window_.leftEdgeOf(at);
        if (was && is) return left_ + *was - *is;
    }
    // ...else the caret, where it showed.
    return caretX_ - window_.caretX(text, caret.index, caret.leansBack);
}

void FieldLine::update(std::string_view text, Change change, Caret caret, Look look) {
    caret.index = codePointStart(text, caret.index);
    const bool changed = !change.none();
    bool turned = false;
    if (!directionKnown_ || (changed && (strongAt_ == std::string::npos || change.from <= strongAt_))) {
        // The paragraph's direction, for a window too: its first letter
        // that has one may lie far before it.
        const FirstStrongLetter letter = firstStrongLetter(text);
        const PangoDirection direction = letter.direction == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
        turned = directionKnown_ && direction != direction_; // all of it runs the other way now
        direction_ = direction;
        strongAt_ = letter.at;
        directionKnown_ = true;
    }
    const bool windowed = !WindowRule::fitsWhole(text, /*wrapped=*/false);
    if (!windowed) levels_.clear();
    else if (levels_.empty() || turned || !window_.laidOut() || window_.whole()) levels_.reset(text, direction_);
    else if (changed) levels_.change(text, change.from, change.oldTo, change.newTo);
    const FieldWindow::Anchor anchor =
        windowed ? FieldWindow::anchorOf(text, levels_, caret.index, caret.leansBack) : FieldWindow::Anchor{};
    if (changed || turned || recentre_ || windowed == window_.whole() || !keepsInSight(text, anchor)) {
        FieldWindow old = std::move(window_);
        window_.clear();
        if (windowed) window_.layAround(text, levels_, anchor, *look.font, direction_);
        else window_.layWhole(text, *look.font, direction_);
        if (placed_ && old.laidOut()) left_ = placedLeft(text, old, turned ? Change{0, 0, text.size()} : change, caret);
    }
    recentre_ = false;
    caret_ = caret;
    const double inWindow = window_.caretX(text, caret.index, caret.leansBack);
    const double aligned = alignedX(look.alignment, direction_, look.width, window_.width());
    if (window_.whole() && window_.width() <= look.width) {
        left_ = aligned;
    } else {
        if (!placed_) left_ = aligned;
        const double room = std::max(0.0, look.width - kCaretRoom);
        // No empty room beside the line's ends while it is wider than the field...
        if (window_.reachesLeftEnd() && left_ > 0) left_ = 0;
        else if (window_.reachesRightEnd() && left_ + window_.width() < room) left_ = room - window_.width();
        // ...and the caret in sight.
        const double shown = left_ + inWindow;
        if (shown < 0) left_ -= shown;
        else if (shown > room) left_ -= shown - room;
    }
    placed_ = true;
    caretX_ = left_ + inWindow;
}

size_t FieldLine::stepInWindow(std::string_view text, bool right) const {
    const int moved = visualStep(window_.places(), int(caret_.index),
                                 window_.caretX(text, caret_.index, caret_.leansBack), caret_.leansBack, right);
    return moved >= 0 ? size_t(moved) : std::string::npos;
}

size_t FieldLine::step(std::string_view text, bool right, Look look) {
    if (!window_.laidOut()) return std::string::npos;
    const size_t moved = stepInWindow(text, right);
    if (moved != std::string::npos || window_.reachesEnd(right)) return moved;
    // At a side of a window that is not the line's end: the window again
    // around the caret shows what lies past it.
    recentre_ = true;
    update(text, kUnchanged, caret_, look);
    return stepInWindow(text, right);
}

FieldLine::Caret FieldLine::hit(double x) const {
    if (!window_.laidOut()) return {};
    const CaretHit found = window_.hit(x - left_);
    return {size_t(found.index), found.leansBack};
}

void FieldLine::paint(CGContext& context, double areaLeft, double top, double lineHeight) const {
    window_.paint(context, areaLeft + left_, top, lineHeight);
}

} // namespace zd::detail
