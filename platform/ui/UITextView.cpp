#include "platform/ui/UITextView.h"

#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Notify.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr CGFloat kInset = 8;

CGFloat widthOf(const std::string& text, size_t begin, size_t end, const Ref<UIFont>& font) {
    if (end <= begin) return 0;
    return sizeWithFont(std::string_view(text).substr(begin, end - begin), font).width;
}

// Where the shortest start of [begin, end) that is wider than `width`
// ends, trying a line's worth of narrow letters and then twice as much each
// time, so that a word of any length costs what a line holds; npos when
// all of it fits.
size_t overflowEnd(const std::string& text, size_t begin, size_t end, CGFloat width, const Ref<UIFont>& font) {
    const double narrowest = std::max<CGFloat>(font->pointSize(), 1) * 0.25;
    for (size_t bytes = size_t(std::clamp(std::ceil(std::max<CGFloat>(width, 0) / narrowest), 16.0, 1e6));;
         bytes *= 2) {
        size_t stop = end - begin <= bytes ? end : begin + bytes;
        while (stop > begin + 1 && stop < end && detail::isUtf8Continuation(static_cast<unsigned char>(text[stop]))) --stop;
        if (widthOf(text, begin, stop, font) > width) return stop;
        if (stop == end) return std::string::npos;
    }
}

// The end of the longest start of [begin, end) that fits the width, cut
// between characters; at least one character, so every line takes some.
// [begin, end) is wider than the width.
size_t fittingEnd(const std::string& text, size_t begin, size_t end, CGFloat width, const Ref<UIFont>& font) {
    std::vector<size_t> cuts = graphemeBoundaries(std::string_view(text).substr(begin, end - begin));
    if (cuts.size() < 2) return end;
    size_t best = 1, low = 2, high = cuts.size() - 1;
    while (low <= high) {
        size_t middle = low + (high - low) / 2;
        if (widthOf(text, begin, begin + cuts[middle], font) <= width) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return begin + cuts[best];
}

} // namespace

UITextView::UITextView() : UITextView(CGRectZero) {}

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
    setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(true);
    setShowsHorizontalScrollIndicator(false);
    relayout();
}

void UITextView::setDelegate(Weak<UITextViewDelegate> delegate) {
    textDelegate_ = delegate;
    UIScrollView::setDelegate(Weak<UIScrollViewDelegate>(delegate.lock()));
}

void UITextView::setText(const std::string& text) {
    text_ = text;
    selection_ = NSMakeRange(detail::codePointCount(text_), 0);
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
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable) {
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setSelectedRange(NSRange range) {
    size_t count = detail::codePointCount(text_);
    range.location = std::min(range.location, count);
    range.length = std::min(range.length, count - range.location);
    if (range == selection_) return;
    selection_ = range;
    setNeedsDisplay();
    if (auto delegate = textDelegate_.lock()) delegate->textViewDidChangeSelection(*this);
}

// --- Layout ---------------------------------------------------------------------

CGFloat UITextView::wrapWidth() const { return std::max<CGFloat>(0, bounds().size.width - 2 * kInset); }

void UITextView::wrapParagraphs(size_t begin, size_t end, std::vector<Line>& out) const {
    CGFloat width = wrapWidth();
    size_t paragraph = begin;
    while (true) {
        size_t stop = text_.find('\n', paragraph);
        if (stop == std::string::npos || stop > end) stop = end;
        // Greedy word wrap: a line takes words while they fit; a word wider
        // than the line (a long address) is cut where it stops fitting and
        // goes on in the next line.
        size_t start = paragraph;
        while (true) {
            size_t lineEnd = start, probe = start;
            while (probe < stop) {
                size_t wordEnd = text_.find(' ', probe);
                if (wordEnd == std::string::npos || wordEnd > stop) wordEnd = stop;
                const size_t overflow = overflowEnd(text_, start, wordEnd, width, font_);
                if (lineEnd > start && overflow != std::string::npos) break;
                if (lineEnd == start && width > 0 && overflow != std::string::npos) {
                    lineEnd = fittingEnd(text_, start, overflow, width, font_);
                    break;
                }
                size_t next = wordEnd;
                while (next < stop && text_[next] == ' ') ++next;
                lineEnd = next;
                probe = next;
            }
            out.push_back({start, lineEnd});
            if (lineEnd >= stop) break;
            start = lineEnd;
        }
        if (stop >= end) break;
        paragraph = stop + 1;
    }
}

void UITextView::relayout() {
    lines_.clear();
    wrapParagraphs(0, text_.size(), lines_);
    sizeToLines();
}

void UITextView::relayoutChange(size_t from, size_t oldTo, size_t newTo) {
    if (lines_.empty()) return relayout();
    // The paragraphs the change touched: from the start of the one it
    // begins in to the end of the one it ends in.
    const size_t begin = from == 0 ? 0 : text_.rfind('\n', from - 1) + 1;
    size_t end = text_.find('\n', newTo);
    if (end == std::string::npos) end = text_.size();
    const ptrdiff_t grown = ptrdiff_t(newTo) - ptrdiff_t(oldTo);
    const size_t oldEnd = size_t(ptrdiff_t(end) - grown);
    // Their old lines start from `begin` to the old end; the lines after
    // them keep their breaks, moved by what the change added.
    auto first = std::lower_bound(lines_.begin(), lines_.end(), begin,
                                  [](const Line& line, size_t at) { return line.begin < at; });
    auto after = std::upper_bound(first, lines_.end(), oldEnd,
                                  [](size_t at, const Line& line) { return at < line.begin; });
    for (auto line = after; line != lines_.end(); ++line) {
        line->begin = size_t(ptrdiff_t(line->begin) + grown);
        line->end = size_t(ptrdiff_t(line->end) + grown);
    }
    std::vector<Line> wrapped;
    wrapParagraphs(begin, end, wrapped);
    const auto at = lines_.erase(first, after);
    lines_.insert(at, wrapped.begin(), wrapped.end());
    sizeToLines();
}

void UITextView::sizeToLines() {
    CGFloat height = CGFloat(lines_.size()) * font_->lineHeight() + 2 * kInset;
    setContentSize(CGSizeMake(bounds().size.width, std::ceil(height)));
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

CGRect UITextView::caretRectForByte(size_t byte) const {
    CGFloat lineHeight = font_->lineHeight();
    size_t index = 0;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].begin <= byte) index = i;
    const Line& line = lines_[index];
    CGFloat width = widthOf(text_, line.begin, std::min(byte, line.end), font_);
    CGFloat lineWidth = widthOf(text_, line.begin, line.end, font_);
    CGFloat x = kInset + width;
    if (textAlignment_ == UITextAlignment::Center) x += (wrapWidth() - lineWidth) / 2;
    else if (textAlignment_ == UITextAlignment::Right) x += wrapWidth() - lineWidth;
    return CGRectMake(std::floor(x), kInset + lineHeight * CGFloat(index), 2, lineHeight);
}

size_t UITextView::lineIndexForByte(size_t byte) const {
    size_t index = 0;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].begin <= byte) index = i;
    return index;
}

size_t UITextView::lastCaretByte(size_t lineIndex) const {
    const Line& line = lines_[lineIndex];
    // A wrapped line's end is where the next line begins.
    bool wrapped = lineIndex + 1 < lines_.size() && lines_[lineIndex + 1].begin == line.end;
    if (!wrapped || line.end == line.begin) return line.end;
    size_t last = line.end - 1;
    while (last > line.begin && detail::isUtf8Continuation(static_cast<unsigned char>(text_[last]))) --last;
    return last;
}

bool UITextView::moveCaret(UITextCaretMovement movement) {
    if (lines_.empty()) relayout();
    if (lines_.empty()) return false;
    const size_t count = detail::codePointCount(text_);
    const size_t start = selection_.location, end = selection_.location + selection_.length;
    auto indexOfByte = [&](size_t byte) { return detail::codePointCount(text_.substr(0, byte)); };
    size_t at = end;
    switch (movement) {
    case UITextCaretMovement::Left: at = selection_.length > 0 ? start : (start > 0 ? start - 1 : 0); break;
    case UITextCaretMovement::Right: at = selection_.length > 0 ? end : std::min(count, end + 1); break;
    case UITextCaretMovement::LineStart:
        at = indexOfByte(lines_[lineIndexForByte(detail::byteOffset(text_, start))].begin);
        break;
    case UITextCaretMovement::LineEnd:
        at = indexOfByte(lastCaretByte(lineIndexForByte(detail::byteOffset(text_, end))));
        break;
    case UITextCaretMovement::Up:
    case UITextCaretMovement::Down: {
        const bool up = movement == UITextCaretMovement::Up;
        const size_t byte = detail::byteOffset(text_, up ? start : end);
        const size_t line = lineIndexForByte(byte);
        if (up ? line == 0 : line + 1 >= lines_.size()) {
            at = up ? 0 : count;
            break;
        }
        const size_t target = up ? line - 1 : line + 1;
        const CGFloat x = caretRectForByte(byte).origin.x;
        size_t best = lines_[target].begin;
        CGFloat bestDistance = -1;
        const size_t last = lastCaretByte(target);
        for (size_t b = lines_[target].begin; b <= last; ++b) {
            if (b < text_.size() && detail::isUtf8Continuation(static_cast<unsigned char>(text_[b]))) continue;
            CGFloat distance = std::abs(caretRectForByte(b).origin.x - x);
            if (bestDistance < 0 || distance < bestDistance) best = b, bestDistance = distance;
        }
        at = indexOfByte(best);
        break;
    }
    }
    setSelectedRange(NSMakeRange(at, 0));
    scrollRangeToVisible(selection_);
    return true;
}

CGRect UITextView::caretRectForPosition(size_t index) const {
    return caretRectForByte(detail::byteOffset(text_, index));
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
    // Below the last line the person writes on at the end of the text.
    layoutIfNeeded();
    const size_t count = detail::codePointCount(text_);
    if (point.y >= CGRectGetMaxY(caretRectForPosition(count))) setSelectedRange(NSMakeRange(count, 0));
}

bool UITextView::replace(NSRange range, const std::string& replacement) {
    Ref<UITextView> keep = self<UITextView>();
    if (auto delegate = textDelegate_.lock();
        delegate && !delegate->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement))
        return false;
    size_t from = detail::byteOffset(text_, range.location);
    size_t to = detail::byteOffset(text_, range.location + range.length);
    text_.replace(from, to - from, replacement);
    selection_ = NSMakeRange(range.location + detail::codePointCount(replacement), 0);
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
    replace(selection_, text);
}

void UITextView::deleteBackward() {
    if (!editable_) return;
    if (selection_.length > 0) {
        replace(selection_, {});
        return;
    }
    if (selection_.location == 0) return;
    replace(NSMakeRange(selection_.location - 1, 1), {});
}

// --- Drawing --------------------------------------------------------------------------

void UITextView::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGFloat lineHeight = font_->lineHeight();
    CGRect visible = bounds();
    size_t selFrom = detail::byteOffset(text_, selection_.location);
    size_t selTo = detail::byteOffset(text_, selection_.location + selection_.length);
    for (size_t i = 0; i < lines_.size(); ++i) {
        CGFloat y = kInset + lineHeight * CGFloat(i);
        if (y + lineHeight < visible.origin.y || y > CGRectGetMaxY(visible)) continue;
        const Line& line = lines_[i];
        CGRect start = caretRectForByte(line.begin);
        if (editing_ && selTo > selFrom && selFrom <= line.end && selTo >= line.begin) {
            CGFloat x0 = caretRectForByte(std::max(selFrom, line.begin)).origin.x;
            CGFloat x1 = caretRectForByte(std::min(selTo, line.end)).origin.x;
            c->setFillColorWithColor(CGColor::rgb(0.71, 0.8, 0.96));
            c->fillRect(CGRectMake(x0, y, std::max<CGFloat>(x1 - x0, 2), lineHeight));
        }
        if (line.end <= line.begin) continue;
        c->setFillColorWithColor(textColor_->CGColor());
        drawAtPoint(std::string_view(text_).substr(line.begin, line.end - line.begin), CGPointMake(start.origin.x, y), font_);
    }
    if (editing_ && selection_.length == 0) {
        c->setFillColorWithColor(CGColor::rgb(0.26, 0.42, 0.95));
        c->fillRect(caretRectForByte(selFrom));
    }
}

} // namespace zd
