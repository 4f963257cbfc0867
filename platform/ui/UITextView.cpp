#include "platform/ui/UITextView.h"

#include "platform/graphics/HardBreak.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/ui/detail/Notify.h"
#include "platform/ui/detail/TextViewLayout.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace zd {

namespace {

constexpr CGFloat kInset = 8;

} // namespace

UITextView::UITextView() : UITextView(CGRectZero) {}

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()),
      layout_(std::make_unique<detail::TextViewLayout>(text_)) {
    setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(true);
    setShowsHorizontalScrollIndicator(false);
    relayout();
}

UITextView::~UITextView() = default;

void UITextView::setDelegate(Weak<UITextViewDelegate> delegate) {
    textDelegate_ = delegate;
    UIScrollView::setDelegate(Weak<UIScrollViewDelegate>(delegate.lock()));
}

void UITextView::setText(const std::string& text) {
    text_ = detail::editableText(text);
    characters_ = detail::codePointCount(text_);
    known_ = {};
    selection_ = NSMakeRange(characters_, 0);
    relayout();
}

void UITextView::setFont(const Ref<UIFont>& font) {
    font_ = font ? font : UIFont::systemFontOfSize(17);
    relayout();
}

void UITextView::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextView::setTextAlignment(UITextAlignment alignment) {
    textAlignment_ = alignment;
    layout_->setAlignment(alignment);
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

NSRange UITextView::clampedRange(NSRange range) const {
    range.location = std::min(range.location, characters_);
    range.length = std::min(range.length, characters_ - range.location);
    // CR then LF is one line break: nothing starts or ends between them.
    auto between = [&](size_t character) { return standsInsideBreak(text_, byteOfCharacter(character)); };
    const size_t end = range.location + range.length;
    if (range.length > 0 && between(end)) ++range.length;
    if (between(range.location)) {
        --range.location;
        if (range.length > 0) ++range.length;
    }
    return range;
}

void UITextView::setSelectedRange(NSRange range) {
    range = clampedRange(range);
    // A caret placed shows at its strong caret, and Up and Down start a new run.
    const bool leaned = caretShowsLeaningBack();
    caretLeansBack_ = false;
    verticalX_.reset();
    if (range == selection_) {
        if (leaned) setNeedsDisplay();
        return;
    }
    selection_ = range;
    setNeedsDisplay();
    if (auto delegate = textDelegate_.lock()) delegate->textViewDidChangeSelection(*this);
}

// --- Layout ---------------------------------------------------------------------

CGFloat UITextView::wrapWidth() const {
    const CGFloat area = bounds().size.width - 2 * kInset;
    if (area <= 0) return 0;
    // No text is broken into lines narrower than an em: a narrower area
    // is laid out, and its carets kept, as one an em wide.
    return std::max<CGFloat>(area, pango_units_to_double(detail::narrowestWidth(*font_)));
}

void UITextView::relayout() {
    layout_->reset(font_, wrapWidth());
    sizeToLines();
}

void UITextView::relayoutChange(size_t from, size_t oldTo, size_t newTo) {
    layout_->change(from, oldTo, newTo, linesThatShow());
    sizeToLines();
    settleLater();
}

void UITextView::settleLater() {
    if (settling_ || layout_->settled()) return;
    settling_ = true;
    // A piece at a time on the main loop, which a key, a frame or a touch
    // never waits behind for longer.
    RunLoop::main().perform([weak = weakSelf<UITextView>()] {
        const Ref<UITextView> view = weak.lock();
        if (!view) return;
        view->settling_ = false;
        view->layout_->settle(std::chrono::milliseconds(3), [&view] { return view->settlingNow(); });
        // The lines in sight were settled before they were drawn (and
        // reading lines settles them too): only the content's height changes.
        const CGSize size = view->contentSizeOfLines();
        if (size != view->contentSize()) {
            view->setContentSize(size);
            view->linesDidSettle();
        }
        view->settleLater();
    });
}

size_t UITextView::linesThatShow() const {
    // No more than the window holds: a view as tall as its text (in a
    // scroll view) shows a part of it.
    CGFloat height = bounds().size.height;
    if (const Ref<UIWindow> shownIn = window()) height = std::min(height, shownIn->bounds().size.height);
    return size_t(std::ceil(std::max<CGFloat>(height, 0) / font_->lineHeight())) + 1;
}

size_t UITextView::numberOfLines() const { return layout_->lineCount(); }

CGSize UITextView::contentSizeOfLines() const {
    const CGFloat height = CGFloat(layout_->lineCount()) * font_->lineHeight() + 2 * kInset;
    return CGSizeMake(bounds().size.width, std::ceil(height));
}

void UITextView::sizeToLines() {
    setContentSize(contentSizeOfLines());
    setNeedsDisplay();
}

void UITextView::setFrame(CGRect frame) {
    CGFloat oldWidth = bounds().size.width;
    UIScrollView::setFrame(frame);
    if (bounds().size.width != oldWidth) relayout();
}

void UITextView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (contentSize().width != bounds().size.width) relayout();
}

CGRect UITextView::caretRectForByte(size_t byte, bool leansBack) const {
    const CGFloat lineHeight = font_->lineHeight();
    const size_t line = layout_->lineOfCaret(byte, leansBack);
    // Blanks at a wrapped line's end hang past the text's edge: a caret
    // after them stays at that edge, in the view.
    const double x = std::clamp<double>(layout_->caretX(byte, leansBack), 0, wrapWidth());
    return CGRectMake(std::floor(kInset + x), kInset + lineHeight * CGFloat(line), 2, lineHeight);
}

UITextView::Hit UITextView::byteAtPoint(CGPoint point) const {
    const CGFloat lineHeight = font_->lineHeight();
    const double row = std::floor((point.y - kInset) / lineHeight);
    const size_t line = std::min(size_t(std::max(row, 0.0)), layout_->lineCount() - 1);
    const detail::TextViewLayout::Hit hit = layout_->byteAtX(line, point.x - kInset);
    return {hit.byte, hit.leansBack};
}

bool UITextView::moveCaret(UITextCaretMovement movement) {
    if (layout_->lineCount() == 0) return false;
    const size_t startByte = byteOfCharacter(selection_.location);
    const size_t endByte = selection_.length > 0 ? byteOfCharacter(selection_.location + selection_.length) : startByte;
    // Moves start from where the caret shows.
    const bool leansBack = caretShowsLeaningBack();
    size_t byte = endByte;
    bool leanBack = false;           // where the caret lands
    std::optional<double> verticalX; // kept through a run of Up and Down
    switch (movement) {
    case UITextCaretMovement::Left:
    case UITextCaretMovement::Right: {
        const bool right = movement == UITextCaretMovement::Right;
        if (selection_.length > 0) {
            // A selection collapses to its edge on that side of the screen.
            const bool oneLine = layout_->lineOfByte(startByte) == layout_->lineOfByte(endByte);
            const bool startFirst = !oneLine || layout_->caretX(startByte) <= layout_->caretX(endByte);
            byte = right == startFirst ? endByte : startByte;
            break;
        }
        // One place on screen, through the layout's visual order; where
        // nothing lies that way, the caret stays as it shows.
        byte = layout_->movedVisually(startByte, leansBack, right);
        if (byte == std::string::npos) {
            scrollRangeToVisible(selection_);
            return true;
        }
        break;
    }
    case UITextCaretMovement::LineStart: byte = layout_->lineBegin(layout_->lineOfCaret(startByte, leansBack)); break;
    case UITextCaretMovement::LineEnd: {
        const detail::TextViewLayout::Hit end = layout_->lineEndCaret(layout_->lineOfCaret(endByte, leansBack));
        byte = end.byte;
        leanBack = end.leansBack;
        break;
    }
    case UITextCaretMovement::Up:
    case UITextCaretMovement::Down: {
        const bool up = movement == UITextCaretMovement::Up;
        const size_t from = up ? startByte : endByte;
        const size_t line = layout_->lineOfCaret(from, leansBack);
        // The x a run of Up and Down started at, as the caret showed then:
        // a short line on the way does not move it.
        verticalX = verticalX_ ? *verticalX_ : layout_->caretX(from, leansBack);
        if (up ? line == 0 : line + 1 >= layout_->lineCount()) {
            byte = up ? 0 : text_.size();
            break;
        }
        const size_t to = up ? line - 1 : line + 1;
        const detail::TextViewLayout::Hit hit = layout_->byteAtX(to, *verticalX);
        byte = hit.byte;
        // Past the end of a line that wraps inside a word, the caret stays
        // on that line, leaning back on its last letter.
        leanBack = hit.leansBack && layout_->lineOfByte(hit.byte) != to;
        break;
    }
    }
    setSelectedRange(NSMakeRange(characterOfByte(byte), 0));
    if (leanBack) {
        caretLeansBack_ = true;
        setNeedsDisplay();
    }
    verticalX_ = verticalX;
    scrollRangeToVisible(selection_);
    return true;
}

size_t UITextView::byteOfCharacter(size_t character) const {
    // Counted from the place last converted, which is mostly the caret's.
    const std::string_view text = text_;
    if (character >= characters_) return text_.size();
    size_t byte;
    if (character >= known_.character) byte = detail::advanceCharacters(text, known_.byte, character - known_.character);
    else if (character >= known_.character / 2) byte = detail::retreatCharacters(text, known_.byte, known_.character - character);
    else byte = detail::advanceCharacters(text, 0, character);
    known_ = {character, byte};
    return byte;
}

size_t UITextView::characterOfByte(size_t byte) const {
    // The characters that start before `byte`.
    const std::string_view text = text_;
    byte = std::min(byte, text_.size());
    const size_t character = byte >= known_.byte ? known_.character + detail::countCharacters(text.substr(known_.byte, byte - known_.byte))
                                                 : known_.character - detail::countCharacters(text.substr(byte, known_.byte - byte));
    if (byte == text_.size() || !detail::isUtf8Continuation(static_cast<unsigned char>(text_[byte]))) known_ = {character, byte};
    return character;
}

CGRect UITextView::caretRectForPosition(size_t index) const {
    return caretRectForByte(byteOfCharacter(index));
}

void UITextView::scrollRangeToVisible(NSRange range) {
    layoutIfNeeded();
    CGRect caret = caretRectForPosition(range.location + range.length);
    scrollRectToVisible(CGRectInset(caret, 0, -kInset), false);
}

// --- Editing ----------------------------------------------------------------------

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return UIResponder::becomeFirstResponder();
    if (!canBecomeFirstResponder()) return false;
    if (auto delegate = textDelegate_.lock(); delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    return UIResponder::becomeFirstResponder();
}

bool UITextView::canResignFirstResponder() const {
    auto delegate = textDelegate_.lock();
    return !delegate || delegate->textViewShouldEndEditing(const_cast<UITextView&>(*this));
}

void UITextView::didBecomeFirstResponder() {
    Ref<UITextView> keep = self<UITextView>();
    editing_ = true;
    setNeedsDisplay();
    if (auto delegate = textDelegate_.lock()) delegate->textViewDidBeginEditing(*this);
    detail::postNotification(UITextViewTextDidBeginEditingNotification, keep);
}

void UITextView::didResignFirstResponder() {
    Ref<UITextView> keep = self<UITextView>();
    editing_ = false;
    setNeedsDisplay();
    if (auto delegate = textDelegate_.lock()) delegate->textViewDidEndEditing(*this);
    detail::postNotification(UITextViewTextDidEndEditingNotification, keep);
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    const CGPoint point = touches.front()->locationInView(this);
    if (!CGRectContainsPoint(bounds(), point)) return;
    if (!becomeFirstResponder()) return;
    // The caret goes where the finger lifted, found in the lines of the
    // paragraph under it alone; below the last line the person writes on at
    // the end of the text.
    layoutIfNeeded();
    if (point.y >= CGRectGetMaxY(caretRectForPosition(characters_))) {
        setSelectedRange(NSMakeRange(characters_, 0));
        return;
    }
    const Hit hit = byteAtPoint(point);
    setSelectedRange(NSMakeRange(characterOfByte(hit.byte), 0));
    if (hit.leansBack) {
        caretLeansBack_ = true;
        setNeedsDisplay();
    }
}

bool UITextView::replace(NSRange range, const std::string& given, bool leanBack) {
    Ref<UITextView> keep = self<UITextView>();
    // What the delegate is asked about is what the view will hold.
    const std::string replacement = detail::editableText(given);
    if (auto delegate = textDelegate_.lock();
        delegate && !delegate->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement))
        return false;
    const size_t from = byteOfCharacter(range.location);
    const size_t to = byteOfCharacter(range.location + range.length);
    const size_t replacementCharacters = detail::codePointCount(replacement);
    text_.replace(from, to - from, replacement);
    characters_ = characters_ - range.length + replacementCharacters;
    known_ = {range.location + replacementCharacters, from + replacement.size()};
    // A CR left before an LF (what stood between them removed) joins it
    // into one break, and the caret stands before the two.
    selection_ = clampedRange(NSMakeRange(range.location + replacementCharacters, 0));
    caretLeansBack_ = leanBack && !replacement.empty();
    verticalX_.reset();
    relayoutChange(from, to, from + replacement.size());
    textDidChange();
    return true;
}

void UITextView::textDidChange() {
    Ref<UITextView> keep = self<UITextView>();
    scrollRangeToVisible(selection_);
    if (auto delegate = textDelegate_.lock()) {
        delegate->textViewDidChangeSelection(*this);
        delegate->textViewDidChange(*this);
    }
    detail::postNotification(UITextViewTextDidChangeNotification, keep);
}

void UITextView::insertText(const std::string& text) {
    if (!editable_) return;
    // The caret stands after what was typed, on the letter typed last; after
    // a hard break of any kind, at the start of the next line.
    const bool endsInBreak = bool(hardBreakBefore(text, text.size()));
    replace(selection_, text, /*leanBack=*/!endsInBreak);
}

void UITextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, {}, /*leanBack=*/false);
        return;
    }
    if (selection_.location == 0) return;
    // A CR LF is one line break, removed whole.
    const size_t byte = byteOfCharacter(selection_.location);
    const size_t characters = standsInsideBreak(text_, byte - 1) ? 2 : 1;
    replace(NSMakeRange(selection_.location - characters, characters), {}, /*leanBack=*/false);
}

// --- Drawing --------------------------------------------------------------------------

void UITextView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || layout_->lineCount() == 0) return;
    const CGFloat lineHeight = font_->lineHeight();
    // The lines in sight, and one beside them each way whose marks may reach
    // in: a view as tall as its text draws only what its window shows.
    const CGRect visible = CGRectIntersection(bounds(), c->getClipBoundingBox());
    if (CGRectIsNull(visible)) return;
    const double top = std::floor((visible.origin.y - kInset) / lineHeight) - 1;
    const size_t first = size_t(std::max(top, 0.0));
    const size_t end = std::min(layout_->lineCount(), size_t(std::max(top + 3 + std::ceil(visible.size.height / lineHeight), 0.0)));
    if (first >= end) return;
    const size_t selFrom = byteOfCharacter(selection_.location);
    const size_t selTo = selection_.length > 0 ? byteOfCharacter(selection_.location + selection_.length) : selFrom;
    if (editing_ && selTo > selFrom) {
        // What is selected, as the lines show it: a line may show a
        // selection in several pieces, where directions meet.
        c->setFillColorWithColor(CGColor::rgb(0.71, 0.8, 0.96));
        for (size_t line = std::max(first, layout_->lineOfByte(selFrom)); line < end && layout_->lineBegin(line) < selTo; ++line)
            for (const auto& [left, right] : layout_->selection(line, selFrom, selTo))
                c->fillRect(CGRectMake(kInset + left, kInset + lineHeight * CGFloat(line), right - left, lineHeight));
    }
    c->setFillColorWithColor(textColor_->CGColor());
    layout_->draw(*c, first, end, CGPointMake(kInset, kInset), lineHeight);
    if (editing_ && selection_.length == 0) {
        c->setFillColorWithColor(CGColor::rgb(0.26, 0.42, 0.95));
        c->fillRect(caretRectForByte(selFrom, caretShowsLeaningBack()));
    }
}

} // namespace zd
