#include "platform/ui/detail/FieldLine.h"

#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter

#include <algorithm>

namespace zd::detail {

namespace {

size_t codePointStart(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

} // namespace

void FieldLine::reset() {
    layout_.reset();
    placed_ = false;
    directionKnown_ = false;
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
    if (!layout_ || changedFrom != kUnchanged) {
        const bool kept = layout_ && placed_;
        const double start = kept ? startX() : 0;
        length_ = text.size();
        layout_ = paragraphLayout(text, *look.font, direction_, 0);
        extent_ = lineExtent(layout_.get(), 0);
        // The start stays where it stood.
        if (kept) left_ = start - startInLayout();
    }
    caret_ = caret;
    const double inLayout = detail::caretX(layout_.get(), int(caret.index), caret.leansBack);
    const double aligned = alignedX(look.alignment, direction_, look.width, extent_.width) - extent_.left;
    if (extent_.width <= look.width) {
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

size_t FieldLine::step(bool right) const {
    if (!layout_) return std::string::npos;
    const int index = int(caret_.index);
    const double shown = detail::caretX(layout_.get(), index, caret_.leansBack) - extent_.left;
    const int moved = visualStep(visualPlaces(layout_.get(), 0, 0, int(length_)), index, shown, right);
    return moved >= 0 ? size_t(moved) : std::string::npos;
}

FieldLine::Caret FieldLine::hit(double x) const {
    if (!layout_) return {};
    const CaretHit found = caretAtX(layout_.get(), 0, x - left_);
    return {size_t(found.index), found.leansBack};
}

void FieldLine::paint(CGContext& context, double areaLeft, double top, double lineHeight) const {
    if (!layout_ || length_ == 0) return;
    paintEditorLines(context, layout_.get(), {{extent_.line, areaLeft + left_ + extent_.left, top}}, lineHeight);
}

} // namespace zd::detail
