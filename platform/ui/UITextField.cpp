#include "platform/ui/UITextField.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/LayoutCarets.h"
#include "platform/ui/detail/Notify.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

using detail::byteOffset;
using detail::codePointCount;

constexpr CGFloat kHorizontalInset = 8;

// The shown text's layout, when all of it shows on a line `width` wide. A
// text wider than that is drawn cut at its head, on no line of its own
// layout: its caret is placed by widths, as it stands at the end.
detail::LayoutRef shownLayout(const std::string& shown, const Ref<UIFont>& font, CGFloat width) {
    if (shown.empty()) return nullptr;
    if (sizeWithFontForWidthLineBreakMode(shown, font, width + 1, UILineBreakMode::Clip).width > width) return nullptr;
    const PangoDirection own = detail::firstStrongDirection(shown);
    return detail::paragraphLayout(shown, *font, own == PANGO_DIRECTION_RTL ? own : PANGO_DIRECTION_LTR, 0);
}

} // namespace

UITextField::UITextField() : UITextField(CGRectZero) {}

UITextField::UITextField(CGRect frame)
    : UIControl(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
    setOpaque(false);
    setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
}

void UITextField::setText(const std::string& text) {
    text_ = text;
    caret_ = codePointCount(text_);
    setNeedsDisplay();
}

// The text may have changed under a delegate's hands.
size_t UITextField::caretPosition() const { return std::min(caret_, codePointCount(text_)); }

void UITextField::setCaretPosition(size_t position) {
    caret_ = std::min(position, codePointCount(text_));
    setNeedsDisplay();
}

bool UITextField::moveCaret(UITextCaretMovement movement) {
    size_t at = caretPosition();
    switch (movement) {
    case UITextCaretMovement::Left:
    case UITextCaretMovement::Right: {
        const bool right = movement == UITextCaretMovement::Right;
        // One place on screen, through the shown line's visual order.
        const std::string shown = shownText();
        if (detail::LayoutRef layout = shownLayout(shown, font_, editingRectForBounds(bounds()).size.width)) {
            const int index = int(byteOffset(shown, at));
            const double left = detail::lineExtent(layout.get(), 0).left;
            const int moved = detail::visualStep(detail::visualPlaces(layout.get(), 0, 0, int(shown.size())), index,
                                                 detail::caretX(layout.get(), index) - left, right);
            if (moved >= 0) at = codePointCount(shown.substr(0, size_t(moved)));
            break;
        }
        at = right ? at + 1 : at > 0 ? at - 1 : 0;
        break;
    }
    case UITextCaretMovement::Up:
    case UITextCaretMovement::LineStart: at = 0; break;
    case UITextCaretMovement::Down:
    case UITextCaretMovement::LineEnd: at = codePointCount(text_); break;
    }
    setCaretPosition(at);
    return true;
}

void UITextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}

void UITextField::setFont(const Ref<UIFont>& font) {
    font_ = font ? font : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UITextField::setTextColor(const Ref<UIColor>& color) {
    textColor_ = color ? color : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextField::setTextAlignment(UITextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool secure) {
    UIKeyInput::setSecureTextEntry(secure);
    setNeedsDisplay();
}

// --- Editing --------------------------------------------------------------------

bool UITextField::becomeFirstResponder() {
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
    editing_ = true;
    placeSideViews();
    if (clearsOnBeginEditing_) text_.clear();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(*this);
    detail::postNotification(UITextFieldTextDidBeginEditingNotification, keep);
}

void UITextField::didResignFirstResponder() {
    Ref<UITextField> keep = self<UITextField>();
    editing_ = false;
    placeSideViews();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    detail::postNotification(UITextFieldTextDidEndEditingNotification, keep);
}

void UITextField::endTrackingWithTouch(UITouch& touch, UIEvent*) {
    if (CGRectContainsPoint(bounds(), touch.locationInView(this))) becomeFirstResponder();
}

bool UITextField::replace(NSRange range, const std::string& replacement) {
    Ref<UITextField> keep = self<UITextField>();
    if (auto delegate = delegate_.lock();
        delegate && !delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement))
        return false;
    size_t from = byteOffset(text_, range.location);
    size_t to = byteOffset(text_, range.location + range.length);
    text_.replace(from, to - from, replacement);
    caret_ = std::min(range.location + codePointCount(replacement), codePointCount(text_));
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    detail::postNotification(UITextFieldTextDidChangeNotification, keep);
    return true;
}

void UITextField::insertText(const std::string& text) {
    if (text == "\n") {
        Ref<UITextField> keep = self<UITextField>();
        auto delegate = delegate_.lock();
        if (!delegate || delegate->textFieldShouldReturn(*this)) sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        return;
    }
    replace(NSMakeRange(caretPosition(), 0), text);
}

void UITextField::deleteBackward() {
    size_t count = codePointCount(text_);
    if (count == 0) {
        // Nothing to delete, but the delegate may keep state beside the text.
        Ref<UITextField> keep = self<UITextField>();
        if (auto delegate = delegate_.lock())
            delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, NSMakeRange(0, 0), {});
        return;
    }
    size_t at = caretPosition();
    if (at == 0) return;
    replace(NSMakeRange(at - 1, 1), {});
}

void UITextField::clear() {
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldClear(*this)) return;
    if (text_.empty()) return;
    replace(NSMakeRange(0, codePointCount(text_)), {});
}

// --- Drawing --------------------------------------------------------------------

std::string UITextField::shownText() const {
    if (!isSecureTextEntry()) return text_;
    std::string bullets;
    for (size_t i = codePointCount(text_); i > 0; --i) bullets += "\u2022";
    return bullets;
}

std::string UITextField::visibleText() const { return text_.empty() ? placeholder_ : shownText(); }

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
    std::string shown = shownText();
    bool placeholder = shown.empty() && !placeholder_.empty();
    CGRect area = placeholder ? placeholderRectForBounds(b) : editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    CGFloat lineHeight = font_->lineHeight();
    CGFloat lineY = contentVerticalAlignment() == UIControlContentVerticalAlignmentTop
                        ? area.origin.y
                        : std::floor(CGRectGetMidY(area) - lineHeight / 2);
    CGRect line = CGRectMake(area.origin.x, lineY, area.size.width, lineHeight);
    if (placeholder) {
        c->setFillColorWithColor(CGColor::gray(0.7));
        drawInRect(placeholder_, line, font_, UILineBreakMode::TailTruncation, textAlignment_);
    } else if (!shown.empty()) {
        c->setFillColorWithColor(isEnabled() ? textColor_->CGColor() : textColor_->CGColor().copyWithAlpha(0.5));
        drawInRect(shown, line, font_, UILineBreakMode::HeadTruncation, textAlignment_);
    }
    if (editing_) {
        CGFloat x = area.origin.x;
        if (detail::LayoutRef layout = shownLayout(shown, font_, area.size.width)) {
            // Where the shown line stands, as the string drawing aligns it,
            // and the caret in its visual order.
            const detail::LineExtent extent = detail::lineExtent(layout.get(), 0);
            const bool rightToLeft = extent.line->resolved_dir == PANGO_DIRECTION_RTL;
            x += detail::alignedX(textAlignment_, rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR, area.size.width, extent.width) +
                 detail::caretX(layout.get(), int(byteOffset(shown, caretPosition()))) - extent.left;
        } else if (!shown.empty()) {
            // Widths measured no further than the field shows, however long the text.
            auto widthUpTo = [&](std::string_view text, CGFloat limit) {
                return text.empty() ? 0 : sizeWithFontForWidthLineBreakMode(text, font_, limit, UILineBreakMode::Clip).width;
            };
            CGFloat width = std::min(widthUpTo(shown, area.size.width), area.size.width);
            CGFloat end = textAlignment_ == UITextAlignment::Center ? CGRectGetMidX(area) + width / 2
                          : textAlignment_ == UITextAlignment::Right ? CGRectGetMaxX(area)
                                                                     : area.origin.x + width;
            // The text after the caret stands between it and the text's end.
            std::string_view after = std::string_view(shown).substr(byteOffset(shown, caretPosition()));
            x = std::max(area.origin.x, end - widthUpTo(after, end - area.origin.x));
        } else {
            x = area.origin.x + detail::alignedX(textAlignment_, PANGO_DIRECTION_LTR, area.size.width, 0);
        }
        c->setFillColorWithColor(CGColor::rgb(0.26, 0.42, 0.95));
        c->fillRect(CGRectMake(std::floor(x) + 1, line.origin.y, 2, lineHeight));
    }
}

} // namespace zd
