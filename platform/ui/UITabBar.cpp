/*
 * Shows a row of tab buttons, one for each item, and turns a tap into a selection and a delegate
 * message. A tap runs from the button's action to itemTapped, which moves the highlight first and
 * then tells the delegate; setSelectedItem called from code moves the highlight alone. Buttons are
 * not updated in place: a new item list, or a change reported by an item, throws them away and
 * builds new ones. Buttons point back to the bar with a raw pointer, so they are detached before
 * they are dropped or the bar dies.
 */
#include "platform/ui/UITabBar.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// Lower limit for the type size when a title or a badge is shrunk to fit its tab.
constexpr CGFloat kSmallestTitleSize = 7;

// One tab: image, title and badge.
class TabButton : public UIControl {
public:
    // The label and the enabled state are read from the item once, here. A later change shows when
    // the bar rebuilds and makes a new button.
    TabButton(const Ref<UITabBarItem>& item, UITabBar* bar) : item_(item), bar_(bar) {
        setOpaque(false);
        setAccessibilityLabel(item->title());
        setIsAccessibilityElement(true);
        setEnabled(item->isEnabled());
        addTarget(UIAction([this](Object*) {
                      if (bar_) bar_->itemTapped(item_);
                  }),
                  UIControlEventTouchUpInside);
    }

    // Must be called before the bar goes away or lets go of the button, since something else may
    // still hold the button. A tap after this does nothing.
    void detach() { bar_ = nullptr; }
    const Ref<UITabBarItem>& item() const { return item_; }
    std::string visibleText() const override { return item_->title(); }
    bool drawsContent() const override { return true; }

    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        bool selected = isSelected();
        if (selected) detail::fillRoundedRect(*c, CGRectInset(b, 2, 2), 4, CGColor::gray(1, 0.15));
        CGColor ink = selected ? CGColor::rgb(0.25, 0.62, 1.0) : CGColor::gray(0.6);
        if (!isEnabled()) ink = CGColor::gray(0.35);
        const bool more = item_->isSystemItem() && item_->systemItem() == UITabBarSystemItemMore;
        detail::drawTabGlyph(*c, item_->image().get(), more, CGPointMake(CGRectGetMidX(b), 19), ink);
        // A long title ("Conversations") takes smaller type before it is cut.
        Ref<UIFont> font = detail::fontFittingWidth(item_->title(), UIFont::boldSystemFontOfSize(10), kSmallestTitleSize,
                                                    b.size.width - 2);
        c->saveGState();
        c->setFillColorWithColor(ink);
        drawInRect(item_->title(), CGRectMake(0, b.size.height - font->lineHeight() - 2, b.size.width, font->lineHeight()),
                   font, UILineBreakMode::TailTruncation, UITextAlignment::Center);
        c->restoreGState();
        const std::string& badge = item_->badgeValue();
        if (!badge.empty()) {
            // A badge stays inside its own tab: a long one ("2147483647")
            // takes smaller type, as a long title does, rather than lie over
            // the tabs beside it.
            constexpr CGFloat kBadgePadding = 10;
            const CGFloat room = b.size.width - 2;
            Ref<UIFont> badgeFont = detail::fontFittingWidth(badge, UIFont::boldSystemFontOfSize(12),
                                                             kSmallestTitleSize, room - kBadgePadding);
            // Rounded up so that clipping doesn't shave off a fraction of the last digit. The
            // minimum width of 20 equals the height, so a short badge is a circle.
            const CGFloat fitted = std::ceil(sizeWithFont(badge, badgeFont).width) + kBadgePadding;
            CGFloat w = std::min(room, std::max<CGFloat>(20, fitted));
            // The badge starts 6 points right of the middle unless that would push it over the
            // edge. In a tab 63 wide, a badge of 20 starts at 37.5, while one of 40 is pulled back
            // to 22 and ends 1 point inside the tab.
            CGRect r = CGRectMake(std::min(b.size.width - w - 1, CGRectGetMidX(b) + 6), 1, w, 20);
            detail::fillRoundedRect(*c, r, 10, CGColor::gray(1));
            detail::fillRoundedRect(*c, CGRectInset(r, 2, 2), 8, CGColor::rgb(0.85, 0.1, 0.1));
            c->saveGState();
            c->setFillColorWithColor(CGColor::gray(1));
            drawInRect(badge, CGRectMake(r.origin.x, r.origin.y + (20 - badgeFont->lineHeight()) / 2, w, badgeFont->lineHeight()),
                       badgeFont, UILineBreakMode::Clip, UITextAlignment::Center);
            c->restoreGState();
        }
    }

private:
    Ref<UITabBarItem> item_;
    UITabBar* bar_;
};

} // namespace

UITabBar::UITabBar() : UITabBar(CGRectMake(0, 0, 320, defaultHeight)) {}

UITabBar::UITabBar(CGRect frame) : UIView(frame) {
    // The flexible top margin keeps the bar at the bottom edge when its superview changes height.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
}

UITabBar::~UITabBar() {
    for (const Ref<UIView>& view : buttons_) static_cast<TabButton*>(view.get())->detach();
}

void UITabBar::setItems(std::vector<Ref<UITabBarItem>> items, bool) {
    // The old items may live on elsewhere, and a change to one that has left must not rebuild this
    // bar. Items that stay get a new handler in rebuild.
    for (const auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    // The selection survives a new list if its item is in it; otherwise nothing is selected until
    // the owner chooses again.
    if (selectedItem_ && std::find(items_.begin(), items_.end(), selectedItem_) == items_.end()) selectedItem_.reset();
    rebuild();
}

// Compares items by identity. An item that isn't in the row is still stored, but no button lights
// up for it.
void UITabBar::setSelectedItem(const Ref<UITabBarItem>& item) {
    selectedItem_ = item;
    for (const Ref<UIView>& view : buttons_) {
        auto* button = static_cast<TabButton*>(view.get());
        button->setSelected(button->item() == item);
    }
}

void UITabBar::itemTapped(const Ref<UITabBarItem>& item) {
    // The delegate may let go of the bar while handling the message.
    Ref<UITabBar> keep = self<UITabBar>();
    setSelectedItem(item);
    if (auto delegate = delegate_.lock()) delegate->tabBarDidSelectItem(*this, item);
}

void UITabBar::rebuild() {
    for (const Ref<UIView>& view : buttons_) {
        static_cast<TabButton*>(view.get())->detach();
        view->removeFromSuperview();
    }
    buttons_.clear();
    // The bar owns its items and each item keeps its handler, so a strong reference in the handler
    // would form a cycle and the bar would never be freed.
    Weak<UITabBar> weak = self<UITabBar>();
    for (const Ref<UITabBarItem>& item : items_) {
        auto button = make<TabButton>(item, this);
        button->setSelected(item == selectedItem_);
        item->setChangeHandler([weak] {
            if (auto bar = weak.lock()) bar->rebuild();
        });
        buttons_.push_back(button);
        addSubview(button);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UITabBar::layoutSubviews() {
    if (buttons_.empty()) return;
    CGSize size = bounds().size;
    // Leaves 2 points at each side and rounds down to whole points: in a bar 320 wide, 5 tabs are
    // 63 wide each and the last ends at 317. The check for no buttons above also prevents a
    // division by zero.
    CGFloat width = std::floor((size.width - 4) / CGFloat(buttons_.size()));
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(CGRectMake(2 + CGFloat(i) * width, 1, width, size.height - 2));
}

CGSize UITabBar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, defaultHeight); }

void UITabBar::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    detail::fillVerticalGradient(*c, CGRectMake(0, 0, b.size.width, b.size.height / 2), CGColor::gray(0.25),
                                 CGColor::gray(0.13));
    c->saveGState();
    c->setFillColorWithColor(CGColor::gray(0.05));
    c->fillRect(CGRectMake(0, b.size.height / 2, b.size.width, b.size.height / 2));
    c->restoreGState();
}

} // namespace zd
