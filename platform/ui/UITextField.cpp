/*
 * Implements a single-line text field that stores UTF-8 text, edits it at a byte caret and draws
 * itself. Typing, backspace and clear go through replace, which asks the delegate, changes the
 * text, updates the laid-out line and then announces the change. A laid-out line is kept while the
 * field is being edited; otherwise drawRect draws the string directly. Offsets come in three
 * kinds: bytes of the text, characters in the ranges delegates see, and bytes of the shown string,
 * which is bullets in secure entry. A remembered byte and character pair makes conversion cheap
 * and must be reset or re-anchored whenever the text changes.
 */
#include "platform/ui/UITextField.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/FieldLine.h"
#include "platform/ui/detail/Notify.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

using detail::codePointCount;
using detail::FieldLine;

constexpr CGFloat kHorizontalInset = 8;
// The bytes one bullet takes in UTF-8, three, without the literal's closing zero. Multiplying or
// dividing by it converts between characters and offsets in the bulleted string.
constexpr size_t kBulletBytes = sizeof("\u2022") - 1;

FieldLine::Look lookOf(const UITextField& field) {
    return {field.font().get(), field.editingRectForBounds(field.bounds()).size.width, field.textAlignment()};
}

} // namespace

UITextField::UITextField() : UITextField(CGRectZero) {}

UITextField::UITextField(CGRect frame)
    : UIControl(frame), line_(std::make_unique<FieldLine>()), font_(UIFont::systemFontOfSize(17)),
      textColor_(UIColor::blackColor()) {
    setOpaque(false);
    setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
}

UITextField::~UITextField() = default;

// Counts just the stretch between the remembered place and the byte asked for. With byte 100
// remembered, asking for 90 subtracts the characters in ten bytes, while asking for 20 counts
// afresh from the start, as that is the shorter way. The result holds only while the text before
// countedByte_ is the text that was counted.
size_t UITextField::characterOfByte(size_t byte) const {
    byte = std::min(byte, text_.size());
    // From the place last converted, or the text's start where that is nearer.
    const std::string_view text = text_;
    if (byte >= countedByte_) countedCharacters_ += detail::countCharacters(text.substr(countedByte_, byte - countedByte_));
    else if (countedByte_ - byte < byte) countedCharacters_ -= detail::countCharacters(text.substr(byte, countedByte_ - byte));
    else countedCharacters_ = detail::countCharacters(text.substr(0, byte));
    countedByte_ = byte;
    return countedCharacters_;
}

// Walks forward or back from the remembered place to the character asked for. A position past the
// end yields the text's end and is not remembered, since pairing that byte with a too large
// character number would spoil later conversions.
size_t UITextField::byteOfCharacter(size_t position) const {
    const size_t byte = position >= countedCharacters_
                            ? detail::advanceCharacters(text_, countedByte_, position - countedCharacters_)
                            : detail::retreatCharacters(text_, countedByte_, countedCharacters_ - position);
    // (The text's end may lie before the character asked for.)
    if (byte < text_.size()) {
        countedByte_ = byte;
        countedCharacters_ = position;
    }
    return byte;
}

void UITextField::setText(const std::string& text) {
    text_ = detail::editableText(text);
    // The remembered pair described the old text; zero and zero is right for any text.
    countedByte_ = countedCharacters_ = 0;
    caret_ = text_.size();
    leansBack_ = false;
    line_->reset();
    updateLine();
    setNeedsDisplay();
}

// The text may have changed under a delegate's hands.
size_t UITextField::caretByte() const {
    // A caret left inside a multi-byte character moves back to its first byte: in "aé", bytes 1
    // and 2 are the é, so a caret of 2 becomes 1. At the text's end there is nothing to step over.
    size_t at = std::min(caret_, text_.size());
    while (at > 0 && at < text_.size() && detail::isUtf8Continuation(static_cast<unsigned char>(text_[at]))) --at;
    return at;
}

size_t UITextField::caretPosition() const { return characterOfByte(caretByte()); }

void UITextField::setCaretPosition(size_t position) {
    caret_ = byteOfCharacter(position);
    leansBack_ = false;
    updateLine();
    setNeedsDisplay();
}

// Turns a byte of the text into a byte of the string on show. In secure entry byte 3 of "aé" is
// character 2, so bullet byte 6; otherwise the two are the same.
size_t UITextField::shownByte(size_t byte) const {
    return isSecureTextEntry() ? kBulletBytes * characterOfByte(byte) : byte;
}

// Passes the line's own marker for unchanged text, so just the caret and the look are brought up
// to date.
void UITextField::updateLine(bool now) { updateLine(FieldLine::kUnchanged.from, 0, 0, now); }

// The change is given in bytes of the shown string: from and oldTo before the edit, newTo after
// it. Outside editing the line is dropped instead, unless now asks for it all the same.
void UITextField::updateLine(size_t from, size_t oldTo, size_t newTo, bool now) {
    if (!editing_ && !now) {
        line_->reset();
        return;
    }
    const FieldLine::Look look = lookOf(*this);
    const FieldLine::Caret caret{shownByte(caretByte()), leansBack_};
    const FieldLine::Change change{from, oldTo, newTo};
    if (isSecureTextEntry()) line_->update(shownText(), change, caret, look);
    else line_->update(text_, change, caret, look);
}

bool UITextField::moveCaret(UITextCaretMovement movement) {
    switch (movement) {
    case UITextCaretMovement::Left:
    case UITextCaretMovement::Right: {
        // One place on screen, from where the caret shows, through the
        // order the line shows.
        updateLine(/*now=*/true);
        const bool right = movement == UITextCaretMovement::Right;
        const FieldLine::Look look = lookOf(*this);
        const size_t moved = isSecureTextEntry() ? line_->step(shownText(), right, look) : line_->step(text_, right, look);
        if (moved == std::string::npos) break;
        // The step is in bytes of the shown string, so in secure entry a result of 6 is character
        // 2, which is then looked up in the real text.
        caret_ = isSecureTextEntry() ? byteOfCharacter(moved / kBulletBytes) : moved;
        break;
    }
    // With a single line, up and down have nowhere to go but its two ends.
    case UITextCaretMovement::Up:
    case UITextCaretMovement::LineStart: caret_ = 0; break;
    case UITextCaretMovement::Down:
    case UITextCaretMovement::LineEnd: caret_ = text_.size(); break;
    }
    leansBack_ = false;
    updateLine();
    setNeedsDisplay();
    return true;
}

void UITextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}

void UITextField::setFont(const Ref<UIFont>& font) {
    font_ = font ? font : UIFont::systemFontOfSize(17);
    // Measurements made with the old font are of no use, so the line is laid out anew.
    line_->reset();
    updateLine();
    setNeedsDisplay();
}

void UITextField::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextField::setTextAlignment(UITextAlignment alignment) {
    textAlignment_ = alignment;
    // No layout is needed here: drawRect passes the current alignment on, either to the line
    // through updateLine or straight to drawInRect.
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
    UIKeyInput::setSecureTextEntry(secure);
    // Text and bullets have different byte offsets, so a line laid out for one cannot be updated
    // into the other.
    line_->reset();
    updateLine();
    setNeedsDisplay();
}

// --- Editing --------------------------------------------------------------------

bool UITextField::becomeFirstResponder() {
    // A field that already has the focus does not ask its delegate again.
    if (isFirstResponder()) return UIResponder::becomeFirstResponder();
    if (!canBecomeFirstResponder()) return false;
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    return UIResponder::becomeFirstResponder();
}

bool UITextField::canResignFirstResponder() const {
    auto delegate = delegate_.lock();
    return !delegate || delegate->textFieldShouldEndEditing(const_cast<UITextField&>(*this));
}

void UITextField::didBecomeFirstResponder() {
    Ref<UITextField> keep = self<UITextField>();
    // Set before anything else because placeSideViews, updateLine and the text area all depend on
    // it.
    editing_ = true;
    placeSideViews();
    if (clearsOnBeginEditing_) {
        // Cleared directly rather than through replace, so the delegate is not asked about the
        // change and no editing-changed event goes out.
        text_.clear();
        countedByte_ = countedCharacters_ = 0;
    }
    caret_ = std::min(caret_, text_.size());
    line_->reset();
    updateLine();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(*this);
    detail::postNotification(UITextFieldTextDidBeginEditingNotification, keep);
}

void UITextField::didResignFirstResponder() {
    Ref<UITextField> keep = self<UITextField>();
    editing_ = false;
    placeSideViews();
    line_->reset();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    detail::postNotification(UITextFieldTextDidEndEditingNotification, keep);
}

void UITextField::endTrackingWithTouch(UITouch& touch, UIEvent*) {
    const CGPoint point = touch.locationInView(this);
    // A finger lifted outside the field neither starts editing nor moves the caret.
    if (!CGRectContainsPoint(bounds(), point)) return;
    Ref<UITextField> keep = self<UITextField>();
    if (!becomeFirstResponder() || !editing_) return;
    // The caret goes where the tap lands in the line as it shows.
    updateLine();
    // The line measures from the left of the text area, so the area's origin comes off first. The
    // index found is in bytes of the shown string.
    const FieldLine::Caret hit = line_->hit(point.x - editingRectForBounds(bounds()).origin.x);
    caret_ = isSecureTextEntry() ? byteOfCharacter(hit.index / kBulletBytes) : hit.index;
    leansBack_ = hit.leansBack;
    updateLine();
    setNeedsDisplay();
}

// The range is in characters. Replacing characters 1 to 3 of a secure "abcd" with "x" gives bullet
// bytes 3 to 9 before the edit and an end of 6 after it. Returns false only when the delegate
// refuses. The field holds itself alive, as the delegate and the action targets run in between.
bool UITextField::replace(NSRange range, const std::string& given, bool typed) {
    Ref<UITextField> keep = self<UITextField>();
    const std::string replacement = detail::editableText(given);
    if (auto delegate = delegate_.lock();
        delegate && !delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement))
        return false;
    // Converted only after the delegate has answered, since it may have changed the text.
    // Positions past the end come out as the end.
    const size_t from = byteOfCharacter(range.location);
    const size_t to = std::max(from, byteOfCharacter(range.location + range.length));
    // Must be worked out before the text changes, because in secure entry they count characters of
    // the old text.
    const size_t shownFrom = shownByte(from), shownTo = shownByte(to);
    // What lies before the edit is counted as it was.
    const size_t before = characterOfByte(from);
    text_.replace(from, to - from, replacement);
    // The bytes before the edit are untouched, so their count stays valid and serves as the new
    // starting point for conversions.
    countedByte_ = from;
    countedCharacters_ = before;
    caret_ = from + replacement.size();
    leansBack_ = typed && !replacement.empty();
    updateLine(shownFrom, shownTo, shownByte(caret_));
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    detail::postNotification(UITextFieldTextDidChangeNotification, keep);
    return true;
}

void UITextField::insertText(const std::string& text) {
    // Return is never inserted: the delegate is asked, and unless it says no the end-on-exit event
    // goes out.
    if (text == "\n") {
        Ref<UITextField> keep = self<UITextField>();
        auto delegate = delegate_.lock();
        if (!delegate || delegate->textFieldShouldReturn(*this)) sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        return;
    }
    replace(NSMakeRange(caretPosition(), 0), text, /*typed=*/true);
}

void UITextField::deleteBackward() {
    if (text_.empty()) {
        // Nothing to delete, but the delegate may keep state beside the text.
        Ref<UITextField> keep = self<UITextField>();
        if (auto delegate = delegate_.lock())
            delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, NSMakeRange(0, 0), {});
        return;
    }
    size_t at = caretPosition();
    // At the start of a text that is not empty, backspace does nothing and the delegate is not
    // asked.
    if (at == 0) return;
    replace(NSMakeRange(at - 1, 1), {});
}

void UITextField::clear() {
    // The delegate hears of this even when the field is empty; with text present, replace then
    // asks it about the change as well.
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldClear(*this)) return;
    if (text_.empty()) return;
    replace(NSMakeRange(0, codePointCount(text_)), {});
}

// --- Drawing --------------------------------------------------------------------

std::string UITextField::shownText() const {
    if (!isSecureTextEntry()) return text_;
    std::string bullets;
    const size_t count = codePointCount(text_);
    bullets.reserve(count * kBulletBytes);
    for (size_t i = count; i > 0; --i) bullets += "\u2022";
    return bullets;
}

std::string UITextField::visibleText() const { return text_.empty() ? placeholder_ : shownText(); }

// Insets the bounds for the border, then gives way to the side views on show. In a rounded field
// 200 wide the area runs from 8 to 192; a left view 30 wide moves its start to 30, and a right
// view 20 wide ends it at 180, leaving 150. Views wider than the field leave a width of zero, not
// a negative one.
CGRect UITextField::textRectForBounds(CGRect b) const {
    CGFloat inset = borderStyle_ == UITextBorderStyleNone ? 0
                    : borderStyle_ == UITextBorderStyleLine ? 3
                                                            : kHorizontalInset;
    CGRect area = CGRectInset(b, inset, 0);
    if (showsSideView(leftView_, leftViewMode_)) {
        CGFloat edge = CGRectGetMaxX(leftViewRectForBounds(b));
        area.size.width -= std::max<CGFloat>(0, edge - area.origin.x);
        area.origin.x = std::max(area.origin.x, edge);
    }
    if (showsSideView(rightView_, rightViewMode_))
        area.size.width = std::min(area.size.width, rightViewRectForBounds(b).origin.x - area.origin.x);
    area.size.width = std::max<CGFloat>(0, area.size.width);
    return area;
}

CGRect UITextField::leftViewRectForBounds(CGRect b) const {
    if (!leftView_) return CGRectZero;
    CGSize size = leftView_->frame().size;
    return CGRectMake(b.origin.x, std::floor(CGRectGetMidY(b) - size.height / 2), size.width, size.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect b) const {
    if (!rightView_) return CGRectZero;
    CGSize size = rightView_->frame().size;
    return CGRectMake(CGRectGetMaxX(b) - size.width, std::floor(CGRectGetMidY(b) - size.height / 2), size.width,
                      size.height);
}

// --- Side views -------------------------------------------------------------------

bool UITextField::showsSideView(const Ref<UIView>& view, UITextFieldViewMode mode) const {
    if (!view) return false;
    switch (mode) {
    case UITextFieldViewModeNever: return false;
    case UITextFieldViewModeWhileEditing: return editing_;
    case UITextFieldViewModeUnlessEditing: return !editing_;
    case UITextFieldViewModeAlways: return true;
    }
    return false;
}

void UITextField::setLeftView(const Ref<UIView>& view) {
    if (leftView_ == view) return;
    // The old view has to go now, as placeSideViews knows only the current one.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = view;
    placeSideViews();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    leftViewMode_ = mode;
    placeSideViews();
}

void UITextField::setRightView(const Ref<UIView>& view) {
    if (rightView_ == view) return;
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = view;
    placeSideViews();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    rightViewMode_ = mode;
    placeSideViews();
}

// Adds, moves or removes both side views to suit their modes and the editing state. It runs on
// each layout pass too, so a view already in place is not added again. The redraw is needed
// because the text area may have changed.
void UITextField::placeSideViews() {
    CGRect b = bounds();
    auto place = [&](const Ref<UIView>& view, UITextFieldViewMode mode, CGRect frame) {
        if (!view) return;
        if (!showsSideView(view, mode)) {
            view->removeFromSuperview();
            return;
        }
        view->setFrame(frame);
        if (view->superviewPointer() != this) addSubview(view);
    };
    place(leftView_, leftViewMode_, leftViewRectForBounds(b));
    place(rightView_, rightViewMode_, rightViewRectForBounds(b));
    setNeedsDisplay();
}

void UITextField::layoutSubviews() { placeSideViews(); }

// Keeps the width offered and fits only the height: a line height of 20.4 rounds up to 21, giving
// 35 with the rounded border and 27 with the others.
CGSize UITextField::sizeThatFits(CGSize size) const {
    CGFloat height = std::ceil(font_->lineHeight()) + (borderStyle_ == UITextBorderStyleRoundedRect ? 14 : 6);
    return CGSizeMake(size.width, height);
}

void UITextField::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    switch (borderStyle_) {
    case UITextBorderStyleNone: break;
    case UITextBorderStyleLine:
        c->setStrokeColorWithColor(CGColor::gray(0));
        // The inset is half the stroke's width, so the whole stroke falls inside the bounds.
        c->strokeRectWithWidth(CGRectInset(b, 0.5, 0.5), 1);
        break;
    case UITextBorderStyleBezel:
        c->setFillColorWithColor(CGColor::gray(1));
        c->fillRect(b);
        c->setStrokeColorWithColor(CGColor::gray(0.45));
        c->strokeRectWithWidth(CGRectInset(b, 1, 1), 2);
        break;
    case UITextBorderStyleRoundedRect:
        detail::fillRoundedRect(*c, CGRectInset(b, 0.5, 0.5), 7, CGColor::gray(1));
        detail::strokeRoundedRect(*c, b, 7, CGColor::gray(0.6), 1);
        break;
    }
    // Held in a local of its own so that the reference below stays valid, and so that plain text
    // is not copied.
    const std::string bullets = isSecureTextEntry() ? shownText() : std::string();
    const std::string& shown = isSecureTextEntry() ? bullets : text_;
    const bool placeholder = shown.empty() && !placeholder_.empty();
    const CGRect area = placeholder ? placeholderRectForBounds(b) : editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    const CGFloat lineHeight = font_->lineHeight();
    const CGFloat lineY = contentVerticalAlignment() == UIControlContentVerticalAlignmentTop
                              ? area.origin.y
                              : std::floor(CGRectGetMidY(area) - lineHeight / 2);
    const CGRect line = CGRectMake(area.origin.x, lineY, area.size.width, lineHeight);
    const CGColor textColor = isEnabled() ? textColor_->CGColor() : textColor_->CGColor().copyWithAlpha(0.5);
    if (placeholder) {
        c->setFillColorWithColor(CGColor::gray(0.7));
        drawInRect(placeholder_, line, font_, UILineBreakMode::TailTruncation, textAlignment_);
    } else if (!shown.empty() && !editing_) {
        c->setFillColorWithColor(textColor);
        // Cutting at the head keeps the end of a long text in sight when it is not being edited.
        drawInRect(shown, line, font_, UILineBreakMode::HeadTruncation, textAlignment_);
    }
    if (!editing_) return;
    // The line as it scrolls, cut at the text area's sides, and the caret
    // where it shows in it.
    const CGRect editing = editingRectForBounds(b);
    // The bounds, alignment or side views may have changed since the last update, so the line is
    // matched to them before it is painted and asked for the caret.
    updateLine();
    if (!shown.empty()) {
        c->saveGState();
        // Cuts at the text area's sides only; vertically the whole field stays open to the glyphs.
        c->clipToRect(CGRectMake(editing.origin.x, b.origin.y, editing.size.width, b.size.height));
        c->setFillColorWithColor(textColor);
        line_->paint(*c, editing.origin.x, lineY, lineHeight);
        c->restoreGState();
    }
    // Keeps the caret, two wide, inside the right edge: with the area at 8 and the caret at 20.6
    // it is drawn at 29, and in a field 200 wide never beyond 198.
    const CGFloat x = std::min(std::floor(editing.origin.x + line_->caretX()) + 1, CGRectGetMaxX(b) - 2);
    c->setFillColorWithColor(CGColor::rgb(0.26, 0.42, 0.95));
    c->fillRect(CGRectMake(x, lineY, 2, lineHeight));
}

} // namespace zd
