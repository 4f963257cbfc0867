/*
 * Shows the top of a stack of navigation items as a title with buttons on either side. A change to
 * the stack, the style or the tint goes through rebuild(), which drops the current subviews, makes
 * new ones from the top item and asks for layout and drawing; layoutSubviews() then places the
 * buttons first and gives the title what is left. The top item and its buttons call back into
 * rebuild() when they change. Pushes and pops ask the delegate before touching the stack and tell
 * it once the bar is rebuilt.
 */
#include "platform/ui/UINavigationBar.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/detail/BarButton.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {
constexpr CGFloat kSideMargin = 5;
constexpr CGFloat kTitleGap = 8;
} // namespace

UINavigationBar::UINavigationBar() : UINavigationBar(CGRectMake(0, 0, 320, defaultHeight)) {}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    titleLabel_ = make<UILabel>();
    titleLabel_->setBackgroundColor(UIColor::clearColor());
    titleLabel_->setOpaque(false);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(UIColor::whiteColor());
    titleLabel_->setShadowColor(UIColor::colorWithWhite(0, 0.5));
    titleLabel_->setShadowOffset(CGSizeMake(0, -1));
    titleLabel_->setTextAlignment(UITextAlignment::Center);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // The title may shrink from 20 down to 14 when the buttons leave it too little width.
    titleLabel_->setMinimumFontSize(14);
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    rebuild();
}

void UINavigationBar::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    rebuild();
}

void UINavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
}

CGColor UINavigationBar::barColor() const {
    if (tintColor_) return tintColor_->CGColor();
    // Both black styles share one grey; the translucent one differs by its alpha of 0.7.
    if (barStyle_ != UIBarStyleDefault) return CGColor::gray(0.12, barStyle_ == UIBarStyleBlackTranslucent ? 0.7 : 1);
    return CGColor::rgb(0.43, 0.52, 0.64);
}

Ref<UINavigationItem> UINavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

// The item one below the top, which titles the back button. With fewer than two items there is
// nothing to go back to.
Ref<UINavigationItem> UINavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::setLeftItemsSupplementBackButton(bool supplement) {
    if (supplement == leftItemsSupplementBackButton_) return;
    leftItemsSupplementBackButton_ = supplement;
    rebuild();
}

void UINavigationBar::setItems(std::vector<Ref<UINavigationItem>> items, bool) {
    // The outgoing items may live on elsewhere, so they must stop rebuilding this bar. rebuild()
    // then hooks up the new top item.
    for (const auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    rebuild();
}

void UINavigationBar::pushNavigationItem(const Ref<UINavigationItem>& item, bool) {
    if (!item) return;
    Ref<UINavigationBarDelegate> delegate = delegate_.lock();
    if (delegate && !delegate->navigationBarShouldPushItem(*this, item)) return;
    // A covered item no longer affects the bar through its handler; when it comes back to the top,
    // rebuild() gives it a new one.
    if (!items_.empty()) items_.back()->setChangeHandler(nullptr);
    items_.push_back(item);
    rebuild();
    if (delegate) delegate->navigationBarDidPushItem(*this, item);
}

Ref<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    Ref<UINavigationItem> item = items_.back();
    Ref<UINavigationBarDelegate> delegate = delegate_.lock();
    // A delegate that answers no leaves the stack as this method found it, unless the delegate
    // changed it itself. The navigation controller does that: it pops its own controller and
    // replaces the bar's items.
    if (delegate && !delegate->navigationBarShouldPopItem(*this, item)) return nullptr;
    item->setChangeHandler(nullptr);
    items_.pop_back();
    rebuild();
    if (delegate) delegate->navigationBarDidPopItem(*this, item);
    return item;
}

void UINavigationBar::backButtonPressed() {
    // Popping runs delegate code that may drop the last outside reference to the bar, so this one
    // keeps it alive until the call returns.
    Ref<UINavigationBar> keep = self<UINavigationBar>();
    popNavigationItemAnimated(true);
}

void UINavigationBar::rebuild() {
    for (Ref<UIView>* view : {&leftView_, &rightView_, &titleView_}) {
        // A custom view or title view belongs to its item and may have been moved to another
        // parent since, so it is detached only while this bar still holds it.
        if (*view && (*view)->superviewPointer() == this) (*view)->removeFromSuperview();
        view->reset();
    }
    if (backButton_) {
        backButton_->removeFromSuperview();
        backButton_.reset();
    }
    titleLabel_->removeFromSuperview();

    Ref<UINavigationItem> top = topItem();
    if (top) {
        // The handlers are stored in the items, which the bar owns. A strong reference in them
        // would form a cycle and keep the bar alive for good.
        Weak<UINavigationBar> weak = self<UINavigationBar>();
        auto changed = [weak] {
            if (auto bar = weak.lock()) bar->rebuild();
        };
        top->setChangeHandler(changed);
        CGColor tint = barColor();
        auto viewFor = [&](const Ref<UIBarButtonItem>& item) -> Ref<UIView> {
            item->setChangeHandler(changed);
            // A custom view is used as it is, without the bar's tint; other items get a newly made
            // button on each rebuild.
            if (item->customView()) return item->customView();
            auto button = make<detail::BarButton>(item, detail::BarButton::Kind::Item, false);
            button->setTint(tint);
            return button;
        };
        if (top->leftBarButtonItem()) leftView_ = viewFor(top->leftBarButtonItem());
        // Must follow the left item, because a left view suppresses the back button unless the bar
        // is told to show both.
        if (Ref<UINavigationItem> back = backItem();
            back && !top->hidesBackButton() && (!leftView_ || leftItemsSupplementBackButton_)) {
            Ref<UIBarButtonItem> backItem = back->backBarButtonItem();
            // The back item's own button title wins over its title, and an empty result becomes
            // "Back". Only the title is taken over; the tap leads to backButtonPressed().
            std::string title = backItem ? backItem->title() : back->title();
            auto item = make<UIBarButtonItem>(title.empty() ? std::string("Back") : title, UIBarButtonItemStyleBordered);
            backButton_ = make<detail::BarButton>(item, detail::BarButton::Kind::Back, false);
            backButton_->setTint(tint);
            backButton_->setBackAction([weak] {
                if (auto bar = weak.lock()) bar->backButtonPressed();
            });
        }
        if (top->rightBarButtonItem()) rightView_ = viewFor(top->rightBarButtonItem());
        if (top->titleView()) {
            titleView_ = top->titleView();
        } else {
            titleLabel_->setText(top->title());
            titleView_ = titleLabel_;
        }
        for (const Ref<UIView>& view : {Ref<UIView>(backButton_), leftView_, titleView_, rightView_})
            if (view) addSubview(view);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UINavigationBar::layoutSubviews() {
    CGSize size = bounds().size;
    // left and right are the edges of the free space and move inwards as views are placed. On a
    // bar 320 wide they start at 5 and 315; a back button 60 wide takes 5 to 65 and moves left to
    // 73.
    CGFloat left = kSideMargin, right = size.width - kSideMargin;
    auto place = [&](const Ref<UIView>& view, bool atLeft) {
        if (!view) return;
        CGSize s = view->frame().size;
        if (auto* button = dynamic_cast<detail::BarButton*>(view.get())) s = button->sizeThatFits(size);
        // No button takes more than half the bar less the margin, 155 of 320, so one long title
        // cannot push out the other side.
        s.width = std::min(s.width, size.width / 2 - kSideMargin);
        s.height = std::min(s.height, size.height);
        CGFloat x = atLeft ? left : right - s.width;
        view->setFrame(CGRectMake(x, std::floor((size.height - s.height) / 2), s.width, s.height));
        if (atLeft) left = x + s.width + kTitleGap;
        else right = x - kTitleGap;
    };
    // The order sets the positions: the back button is outermost, the left item follows it, and
    // the title comes last because it needs both edges.
    place(backButton_, true);
    place(leftView_, true);
    place(rightView_, false);
    if (titleView_) {
        // Centred on the bar where it fits, else in the room left between
        // the buttons.
        CGSize s = titleView_ == titleLabel_ ? titleLabel_->sizeThatFits(size) : titleView_->frame().size;
        // The label measures itself at its full font, so a width cut here is what makes it shrink
        // or truncate its text.
        CGFloat width = std::min(s.width, right - left);
        CGFloat x = std::floor((size.width - width) / 2);
        // With left at 73 and right at 315, a title 200 wide would centre at 60 and is moved to
        // 73. The max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        x = std::clamp(x, left, std::max(left, right - width));
        // The label centres its text vertically by itself, so it gets the full height; a custom
        // title view keeps its own, up to the bar's.
        CGFloat height = titleView_ == titleLabel_ ? size.height : std::min(s.height, size.height);
        titleView_->setFrame(CGRectMake(x, std::floor((size.height - height) / 2), std::max<CGFloat>(0, width), height));
    }
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, defaultHeight); }

void UINavigationBar::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    detail::drawBarBackground(*c, bounds(), barColor(), detail::BarEdge::Bottom);
}

} // namespace zd
