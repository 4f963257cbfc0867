/*
 * Turns a list of bar button items into a row of views. Changing the items, style or tint stores
 * the value and calls rebuild, which replaces the views and marks the bar for layout and drawing.
 * layoutSubviews then measures through itemWidths and sets the frames. items_ and itemViews_ are
 * matched by index, with a null view for a space, so the two lists have to change together.
 */
#include "platform/ui/UIToolbar.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/detail/BarButton.h"
#include "platform/ui/detail/Drawing.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {
constexpr CGFloat kEdge = 6;
constexpr CGFloat kGap = 6;
} // namespace

UIToolbar::UIToolbar() : UIToolbar(CGRectMake(0, 0, 320, defaultHeight)) {}

UIToolbar::UIToolbar(CGRect frame) : UIView(frame) {
    // With only the top margin and the width flexible, the bar keeps its height and its distance
    // from the bottom edge when the superview resizes.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
}

void UIToolbar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    rebuild();
}

void UIToolbar::setTintColor(const Ref<UIColor>& color) {
    tintColor_ = color;
    rebuild();
}

CGColor UIToolbar::barColor() const {
    // A tint wins over any style; the style counts only while no tint is set.
    if (tintColor_) return tintColor_->CGColor();
    if (barStyle_ != UIBarStyleDefault) return CGColor::gray(0.12, barStyle_ == UIBarStyleBlackTranslucent ? 0.7 : 1);
    return CGColor::rgb(0.43, 0.52, 0.64);
}

void UIToolbar::setItems(std::vector<Ref<UIBarButtonItem>> items, bool) {
    // Outgoing items may live on elsewhere, and their changes must no longer rebuild this bar. An
    // item that is also in the new list gets its handler back in rebuild.
    for (const auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    rebuild();
}

void UIToolbar::rebuild() {
    // A custom view may have been put into another superview since, so only views still in this
    // bar are taken out.
    for (const Ref<UIView>& view : itemViews_)
        if (view && view->superviewPointer() == this) view->removeFromSuperview();
    itemViews_.clear();
    // The bar holds its items, so a strong reference in their handlers would form a cycle and keep
    // the bar alive.
    Weak<UIToolbar> weak = self<UIToolbar>();
    CGColor tint = barColor();
    for (const Ref<UIBarButtonItem>& item : items_) {
        item->setChangeHandler([weak] {
            if (auto bar = weak.lock()) bar->rebuild();
        });
        Ref<UIView> view;
        if (item->customView()) {
            view = item->customView();
        } else if (!item->isSpace()) {
            auto button = make<detail::BarButton>(item, detail::BarButton::Kind::Item, true);
            button->setTint(tint);
            view = button;
        }
        // Pushed even when null, so that itemViews_[i] stays the view of items_[i].
        itemViews_.push_back(view);
        if (view) addSubview(view);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Each item's own width (none for a flexible space), and all of them side
// by side within the bar's edges.
UIToolbar::ItemWidths UIToolbar::itemWidths() const {
    ItemWidths result;
    result.widths.assign(items_.size(), 0);
    result.used = 2 * kEdge;
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        // A flexible space keeps width 0 here and is only counted; layoutSubviews gives it its
        // share.
        if (item->isSystemItem() && item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
            ++result.flexible;
            continue;
        }
        CGFloat& width = result.widths[i];
        if (item->isSpace()) width = item->width();
        else if (auto* button = dynamic_cast<detail::BarButton*>(itemViews_[i].get())) width = button->preferredWidth();
        else if (itemViews_[i]) width = item->width() > 0 ? item->width() : itemViews_[i]->frame().size.width;
        result.used += width;
    }
    // Gaps surround flexible spaces too: three items always add two gaps.
    if (items_.size() > 1) result.used += kGap * CGFloat(items_.size() - 1);
    return result;
}

CGFloat UIToolbar::widthForItems() const { return std::ceil(itemWidths().used); }

void UIToolbar::layoutSubviews() {
    CGSize size = bounds().size;
    const ItemWidths measured = itemWidths();
    const std::vector<CGFloat>& widths = measured.widths;
    const CGFloat used = measured.used;
    const int flexible = measured.flexible;
    // At width 320, buttons of 50 and 60 around one flexible space use 12 + 110 + 12 = 134, so the
    // space gets 186 and the last button ends at 314, one edge short of the side. When the items
    // need more than the bar has, the space shrinks to 0.
    CGFloat flexWidth = flexible > 0 ? std::max<CGFloat>(0, (size.width - used) / flexible) : 0;
    // Without flexible space the items sit centred, as the platform does.
    CGFloat x = flexible > 0 ? kEdge : std::max(kEdge, std::floor((size.width - used) / 2) + kEdge);
    for (size_t i = 0; i < items_.size(); ++i) {
        CGFloat w = items_[i]->isSystemItem() && items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace
                        ? flexWidth
                        : widths[i];
        if (const Ref<UIView>& view = itemViews_[i]) {
            CGFloat h = std::min(view->frame().size.height, size.height);
            // Only the frame is rounded down; x keeps its fraction, so rounding errors do not add
            // up along the row.
            view->setFrame(CGRectMake(std::floor(x), std::floor((size.height - h) / 2), w, h));
        }
        x += w + kGap;
    }
}

CGSize UIToolbar::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, defaultHeight); }

void UIToolbar::drawRect(CGRect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c || dynamic_cast<const UINavigationBar*>(superviewPointer())) return;
    detail::drawBarBackground(*c, bounds(), barColor(), detail::BarEdge::Top);
}

void UIToolbar::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Whether drawRect paints a background depends on the superview, so a move needs a redraw.
    setNeedsDisplay();
}

} // namespace zd
