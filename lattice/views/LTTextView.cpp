/*
 * Adapts the platform's text view to an editor that grows with its text. Both scroll setters pass
 * through constrainedOffset, which reads the two flags the holder sets; changing a flag moves
 * nothing until the next setContentOffset. A secure entry replaces the base drawing with bullets,
 * and two optional handlers pass events up to the holder.
 */
#include "lattice/views/LTTextView.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"

#include <algorithm>

namespace zd {

namespace {
// The platform text view's inset around its text.
constexpr CGFloat kTextInset = 8;
} // namespace

CGPoint LTTextView::constrainedOffset(CGPoint offset) const {
    if (!autoresizesToText_) return offset;
    // Pins the end of the text to the bottom edge: content 300 high in bounds 120 high gives y =
    // 180, whatever y was asked for. Only x stays the caller's.
    if (overflowed_) return CGPointMake(offset.x, contentSize().height - bounds().size.height);
    return CGPointZero;
}

void LTTextView::setContentOffset(CGPoint offset) { UITextView::setContentOffset(constrainedOffset(offset)); }

void LTTextView::setContentOffset(CGPoint offset, bool animated) {
    UITextView::setContentOffset(constrainedOffset(offset), animated);
}

bool LTTextView::moveCaret(UITextCaretMovement movement) {
    // Taken before the base class acts, since the move itself changes the selection.
    const NSRange before = selectedRange();
    const bool handled = UITextView::moveCaret(movement);
    if (handled && selectedRange() == before && caretStayed_) caretStayed_();
    return handled;
}

void LTTextView::linesDidSettle() {
    if (linesSettled_) linesSettled_();
}

void LTTextView::setSecureTextEntry(bool secure) {
    UITextView::setSecureTextEntry(secure);
    setNeedsDisplay();
}

// "é" is the bytes C3 A9; A9 masks to 80 and is skipped, so it gives one bullet.
std::string LTTextView::bullets() const {
    // One bullet per character: count the bytes that start a UTF-8 sequence.
    size_t characters = std::count_if(text().begin(), text().end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    std::string out;
    for (size_t i = 0; i < characters; ++i) out += "\u2022";
    return out;
}

void LTTextView::drawRect(CGRect rect) {
    if (!isSecureTextEntry()) {
        UITextView::drawRect(rect);
        return;
    }
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !font()) return;
    context->setFillColorWithColor((textColor() ? textColor() : UIColor::blackColor())->CGColor());
    // Uses the content's height, not the view's, so bullets below the visible part have room too.
    CGRect area = CGRectInset(CGRectMake(0, 0, bounds().size.width, contentSize().height), kTextInset, kTextInset);
    drawInRect(bullets(), area, font(), UILineBreakMode::CharacterWrap);
}

std::string LTTextView::visibleText() const { return isSecureTextEntry() ? bullets() : text(); }

} // namespace zd
