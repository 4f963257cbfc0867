/*
 * Draws the bar as two sibling views, a styled box and a search field laid over it, and keeps
 * their frames in step with the Cancel button and with the section index of an enclosing table.
 * The constructor listens to the field's editing events: beginning scrolls the bar to the top of
 * its scroll view and slides the index out, ending slides the index back. Layout and that slide
 * both work out the room the index takes, so a change to the widths in one has to be made in the
 * other.
 */
#include "lattice/compose/LTSearchBar.h"

#include "lattice/controls/LTButton.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTStyle.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace zd {

namespace {

constexpr const char* kSearchIcon = "Lattice.bundle/images/searchIcon.png";

// The platform keeps its section index class to itself; it is known by name.
bool isSectionIndex(const UIView& view) {
    // The demangled name is a malloc'ed buffer that the caller frees, and text only points into
    // it, so the comparison has to come before the free. If demangling fails, text is empty and
    // nothing matches. Testing the end of the name lets a class inside a namespace match too.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
    std::string_view text = status == 0 && name ? std::string_view(name) : std::string_view();
    bool matches = text.ends_with("UITableViewIndex");
    std::free(name);
    return matches;
}

} // namespace

LTSearchBar::LTSearchBar(CGRect frame) : LTView(frame) {
    boxView_ = make<LTView>();
    boxView_->setBackgroundColor(UIColor::clearColor());
    searchField_ = make<LTSearchTextField>();
    searchField_->setPlaceholder(LTLocalizedString("Search"));
    searchField_->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    // The actions live in the field's own list, which the bar owns.
    searchField_->addTarget(UIAction([this](Object*) { textFieldDidBeginEditing(); }), UIControlEventEditingDidBegin);
    searchField_->addTarget(UIAction([this](Object*) { textFieldDidEndEditing(); }), UIControlEventEditingDidEnd);
    addSubview(boxView_);
    addSubview(searchField_);
    tintColor_ = LTSheet().searchBarTintColor();
    setStyle(LTSheet().styleWithSelector("searchBar"));
    setTextFieldStyle(LTSheet().styleWithSelector("searchTextField"));
    searchField_->setFont(LTSheet().font());
    // The flag starts false, so this call gets past the equality test in the setter and builds the
    // icon.
    setShowsSearchIcon(true);
}

// The box draws the style and the field lies over it, so a new style changes the look without
// touching the text.
void LTSearchBar::setTextFieldStyle(const Ref<LTStyle>& style) {
    textFieldStyle_ = style;
    boxView_->setStyle(style);
}

void LTSearchBar::setShowsSearchIcon(bool shows) {
    if (shows == showsSearchIcon_) return;
    showsSearchIcon_ = shows;
    if (shows) {
        auto icon = make<UIImageView>(UIImage::imageNamed(kSearchIcon));
        icon->sizeToFit();
        icon->setContentMode(UIViewContentModeLeft);
        CGRect frame = icon->frame();
        // The frame is 4 points wider than the image. With the content mode at left the image
        // stays put and the extra becomes a gap before the text: an image 16 wide gets a frame of
        // 20.
        icon->setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width + 4, frame.size.height));
        searchField_->setLeftView(icon);
        searchField_->setLeftViewMode(UITextFieldViewModeAlways);
    } else {
        searchField_->setLeftView(nullptr);
        searchField_->setLeftViewMode(UITextFieldViewModeNever);
    }
    setNeedsLayout();
}

void LTSearchBar::setShowsCancelButton(bool shows) {
    if (shows == showsCancelButton_) return;
    showsCancelButton_ = shows;
    if (shows) {
        cancelButton_ = LTButton::buttonWithStyle("blackToolbarButton:", LTLocalizedString("Cancel"));
        // The button is handed out by cancelButton() and may outlive the field, so its action
        // holds a weak link and does nothing once the field is gone.
        Weak<LTSearchTextField> field = searchField_;
        cancelButton_->addTarget(UIAction([field](Object*) {
                                     if (auto f = field.lock()) f->resignFirstResponder();
                                 }),
                                 UIControlEventTouchUpInside);
        addSubview(cancelButton_);
    } else if (cancelButton_) {
        cancelButton_->removeFromSuperview();
        // layoutSubviews tests the pointer, not the flag, so clearing it is what gives the
        // button's room back to the box.
        cancelButton_.reset();
    }
    setNeedsLayout();
}

CGSize LTSearchBar::sizeThatFits(CGSize size) const {
    // The width is taken as offered. The height is one text line plus 20, but no less than a
    // default table row.
    return CGSizeMake(size.width, std::max<CGFloat>(ltLineHeight(*searchField_->font()) + 20, ltkDefaultRowHeight));
}

// Answers null when the bar is not inside a table. The subviews are searched from the last one,
// the frontmost, backwards.
Ref<UIView> LTSearchBar::indexView() const {
    auto table = lt::ancestorOrSelf<UITableView>(const_cast<LTSearchBar*>(this)->self<UIView>());
    if (!table) return nullptr;
    const auto& subviews = table->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (isSectionIndex(**it)) return *it;
    return nullptr;
}

CGFloat LTSearchBar::indexViewWidth() const {
    Ref<UIView> index = indexView();
    return index ? lt::width(*index) : 0;
}

void LTSearchBar::layoutSubviews() {
    LTView::layoutSubviews();
    const CGFloat W = lt::width(*this), H = lt::height(*this);
    // While the user edits, the index is slid away, so its room goes to the box and field;
    // otherwise a layout during editing would undo the widening done by showIndexView.
    const CGFloat index = searchField_->isEditing() ? 0 : indexViewWidth();
    const CGFloat iconGap = showsSearchIcon_ ? 0 : 4;
    CGFloat cancel = 0;
    if (cancelButton_) {
        cancelButton_->sizeToFit();
        cancel = lt::width(*cancelButton_) + 12;
    }
    const CGFloat boxHeight = ltLineHeight(*searchField_->font()) + 8;
    // Box and field end at the same right edge. With W 320, the icon shown, no index and a Cancel
    // button 60 wide, cancel is 72: the box runs from 5 to 243, the field from 15 to 243, and the
    // button from 255 to 315.
    boxView_->setFrame(CGRectMake(5, std::floor(H / 2 - boxHeight / 2), W - (index + 10 + cancel), boxHeight));
    searchField_->setFrame(CGRectMake(iconGap + 15, 0, W - (iconGap + 20 + cancel + index), H));
    if (cancelButton_)
        cancelButton_->setFrame(
            CGRectMake(lt::right(*boxView_) + 12, std::floor(H / 2 - 15), lt::width(*cancelButton_), 30));
}

void LTSearchBar::textFieldDidBeginEditing() {
    scrollToTop();
    showIndexView(false);
}

void LTSearchBar::textFieldDidEndEditing() { showIndexView(true); }

// The box and field widths change by the index's width relative to their current values, so hiding
// and showing have to alternate. For an index 30 wide in a bar of 320, showing puts its left at
// 286 and hiding moves it to 320, just past the edge.
void LTSearchBar::showIndexView(bool show) {
    Ref<UIView> index = indexView();
    if (!index) return;
    const CGFloat width = lt::width(*index);
    const CGFloat W = lt::width(*this);
    Ref<UIView> box = boxView_;
    Ref<LTSearchTextField> field = searchField_;
    UIView::animateWithDuration(ltkDefaultTransitionDuration, [=] {
        if (show) {
            lt::setLeft(*index, W - (width + 4));
            index->setAlpha(1);
            lt::setWidth(*field, lt::width(*field) - width);
            lt::setWidth(*box, lt::width(*box) - width);
        } else {
            lt::setLeft(*index, lt::left(*index) + width + 4);
            index->setAlpha(0);
            lt::setWidth(*field, lt::width(*field) + width);
            lt::setWidth(*box, lt::width(*box) + width);
        }
    });
}

// Scrolls vertically until the bar's top meets the top of the enclosing scroll view, keeping the
// horizontal offset. No animation is started when it is there already.
void LTSearchBar::scrollToTop() {
    auto scroll = lt::ancestorOrSelf<UIScrollView>(superview());
    if (!scroll) return;
    CGFloat offset = lt::offsetFromView(*this, scroll.get()).y;
    if (offset != scroll->contentOffset().y) scroll->setContentOffset(CGPointMake(scroll->contentOffset().x, offset), true);
}

} // namespace zd
