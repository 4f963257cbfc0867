/*
 * Joins a text field, an optional Cancel button and an optional segmented control into one bar,
 * and passes their events on to a single weakly held delegate. Editing messages come in through
 * FieldDelegate, while text changes, Cancel presses and scope changes come in through control
 * actions. Scope and tint settings are stored in the bar as well as passed on, so a scope control
 * made later picks them up. layoutSubviews places whichever subviews exist at the time, and
 * drawRect paints the background.
 */
#include "platform/ui/UISearchBar.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// Fits the 30 point scope control with 7 points above and below it: 7 + 30 + 7 = 44.
constexpr CGFloat kScopeBarHeight = 44;
constexpr CGFloat kCancelWidth = 60;

} // namespace

// Turns the field's messages into the bar's.
struct UISearchBar::FieldDelegate : UITextFieldDelegate {
    UISearchBar* bar = nullptr;

    // Null when the bar is gone, has no delegate, or its delegate has died. The should-messages
    // then answer true, so a bar without a delegate can still be edited.
    Ref<UISearchBarDelegate> target() const { return bar ? bar->delegate_.lock() : nullptr; }
    bool textFieldShouldBeginEditing(UITextField&) override {
        auto d = target();
        return !d || d->searchBarShouldBeginEditing(*bar);
    }
    void textFieldDidBeginEditing(UITextField&) override {
        if (auto d = target()) d->searchBarTextDidBeginEditing(*bar);
    }
    bool textFieldShouldEndEditing(UITextField&) override {
        auto d = target();
        return !d || d->searchBarShouldEndEditing(*bar);
    }
    void textFieldDidEndEditing(UITextField&) override {
        if (auto d = target()) d->searchBarTextDidEndEditing(*bar);
    }
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange range,
                                                                 const std::string& text) override {
        auto d = target();
        return !d || d->searchBarShouldChangeTextInRangeReplacementText(*bar, range, text);
    }
    bool textFieldShouldReturn(UITextField&) override {
        if (auto d = target()) d->searchBarSearchButtonClicked(*bar);
        // The answer is false whatever the delegate did; ending the editing is left to the
        // delegate's handling of the search message.
        return false;
    }
};

UISearchBar::UISearchBar() : UISearchBar(CGRectMake(0, 0, 320, kBarHeight)) {}

UISearchBar::UISearchBar(CGRect frame)
    : UIView(frame), field_(make<UITextField>()), fieldDelegate_(std::make_shared<FieldDelegate>()) {
    // A plain back pointer, as the bar owns this object; the destructor clears it.
    fieldDelegate_->bar = this;
    field_->setBorderStyle(UITextBorderStyleRoundedRect);
    field_->setPlaceholder("Search");
    field_->setFont(UIFont::systemFontOfSize(15));
    field_->setReturnKeyType(UIReturnKeySearch);
    field_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field_->setDelegate(fieldDelegate_);
    field_->addTarget(UIAction([this](Object*) {
                          // The delegate may let go of the last reference to the bar while
                          // handling the message; this one holds the bar until the action returns.
                          Ref<UISearchBar> keep = self<UISearchBar>();
                          if (auto d = delegate_.lock()) d->searchBarTextDidChange(*this, field_->text());
                      }),
                      UIControlEventEditingChanged);
    addSubview(field_);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

// searchField() hands out strong references, so the field can outlive the bar. With the pointer
// cleared, target() returns null instead of reaching a destroyed bar.
UISearchBar::~UISearchBar() { fieldDelegate_->bar = nullptr; }

const std::string& UISearchBar::text() const { return field_->text(); }
void UISearchBar::setText(const std::string& text) { field_->setText(text); }
const std::string& UISearchBar::placeholder() const { return field_->placeholder(); }
void UISearchBar::setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }
void UISearchBar::setAutocapitalizationType(UITextAutocapitalizationType type) { field_->setAutocapitalizationType(type); }
void UISearchBar::setAutocorrectionType(UITextAutocorrectionType type) { field_->setAutocorrectionType(type); }
void UISearchBar::setKeyboardType(UIKeyboardType type) { field_->setKeyboardType(type); }

void UISearchBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void UISearchBar::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    if (scope_) scope_->setTintColor(color);
    setNeedsDisplay();
}

void UISearchBar::setShowsCancelButton(bool shows, bool animated) {
    // Without this check, a repeated true would add a second button and lose track of the first.
    if (shows == showsCancel_) return;
    showsCancel_ = shows;
    if (shows) {
        cancel_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        cancel_->setTitle("Cancel", UIControlStateNormal);
        cancel_->addTarget(UIAction([this](Object*) { cancelPressed(); }), UIControlEventTouchUpInside);
        addSubview(cancel_);
    } else if (cancel_) {
        cancel_->removeFromSuperview();
        cancel_.reset();
    }
    // Running the layout inside the animation block makes the field's change of width part of the
    // animation. Without animation it waits for the next layout pass.
    if (animated) UIView::animateWithDuration(0.2, [this] { layoutSubviews(); });
    else setNeedsLayout();
}

void UISearchBar::cancelPressed() {
    Ref<UISearchBar> keep = self<UISearchBar>();
    if (auto d = delegate_.lock()) d->searchBarCancelButtonClicked(*this);
}

// Replaces the whole control instead of editing its segments, so style, tint, selection, action
// and hidden state must all be applied again here. A new setting of the scope control has to be
// added to this list.
void UISearchBar::setScopeButtonTitles(std::vector<std::string> titles) {
    scopeTitles_ = std::move(titles);
    if (scope_) scope_->removeFromSuperview();
    scope_ = make<UISegmentedControl>(scopeTitles_);
    scope_->setSegmentedControlStyle(UISegmentedControlStyleBar);
    scope_->setTintColor(tintColor_);
    // With index 3 stored and two titles, the upper bound is 1 and segment 1 is selected. The
    // inner max keeps the upper bound at 0 for an empty list, since std::clamp needs bounds in
    // order; the control then turns index 0 into no selection.
    scope_->setSelectedSegmentIndex(std::clamp(selectedScope_, 0L, std::max(0L, long(scopeTitles_.size()) - 1)));
    scope_->addTarget(UIAction([this](Object*) { scopeChanged(); }), UIControlEventValueChanged);
    scope_->setHidden(!showsScopeBar_);
    addSubview(scope_);
    setNeedsLayout();
}

void UISearchBar::setSelectedScopeButtonIndex(long index) {
    // Stored even when there is no control yet, so that setScopeButtonTitles can apply it. The
    // delegate is not told; that happens in scopeChanged, after a user's choice.
    selectedScope_ = index;
    if (scope_) scope_->setSelectedSegmentIndex(index);
}

void UISearchBar::scopeChanged() {
    Ref<UISearchBar> keep = self<UISearchBar>();
    // Stored before the message goes out, so a delegate that asks for selectedScopeButtonIndex()
    // gets the new value.
    selectedScope_ = scope_->selectedSegmentIndex();
    if (auto d = delegate_.lock()) d->searchBarSelectedScopeButtonIndexDidChange(*this, selectedScope_);
}

// Shows or hides the control but leaves the bar's own frame alone; sizeThatFits gives the height
// to use afterwards.
void UISearchBar::setShowsScopeBar(bool shows) {
    showsScopeBar_ = shows;
    if (scope_) scope_->setHidden(!shows);
    setNeedsLayout();
}

bool UISearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool UISearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }
bool UISearchBar::isFirstResponder() const { return field_->isFirstResponder(); }

// A width of zero or less falls back to 320. The height is 44, or 88 when the scope bar is on and
// has titles.
CGSize UISearchBar::sizeThatFits(CGSize size) const {
    bool scopes = showsScopeBar_ && !scopeTitles_.empty();
    return CGSizeMake(size.width > 0 ? size.width : 320, kBarHeight + (scopes ? kScopeBarHeight : 0));
}

void UISearchBar::layoutSubviews() {
    CGRect b = bounds();
    // Right edge of the free space, moved left as controls take their place. In a 320 wide bar it
    // starts at 314; Cancel takes 254 to 314, the edge moves to 248, and the field gets 6 to 248.
    // Without Cancel the field is 308 wide.
    CGFloat right = b.size.width - 6;
    if (cancel_) {
        cancel_->setFrame(CGRectMake(right - kCancelWidth, 7, kCancelWidth, 30));
        right -= kCancelWidth + 6;
    }
    // On a bar too narrow for both, the field shrinks to zero width instead of getting a negative
    // one.
    field_->setFrame(CGRectMake(6, 7, std::max<CGFloat>(0, right - 6), 30));
    if (scope_) scope_->setFrame(CGRectMake(6, kBarHeight + 7, b.size.width - 12, 30));
}

void UISearchBar::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // A tint wins over the bar style; without one, any style but the default gives the same dark
    // grey.
    CGColor base = tintColor_ ? tintColor_->CGColor()
                   : barStyle_ == UIBarStyleDefault ? CGColor::rgb(0.69, 0.74, 0.8)
                                                    : CGColor::gray(0.15);
    detail::drawBarBackground(*c, bounds(), base, detail::BarEdge::Bottom);
}

} // namespace zd
