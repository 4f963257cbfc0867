/*
 * Builds one tab view per item, keeps a single index as the selection and places the tabs in a
 * row. The item and view lists are filled together in setTabItems, so the same index serves both.
 * A tap, an item or a tab view is first turned into an index and then goes through
 * setSelectedTabIndex, the one place that tells the delegate. Tabs are attached through the
 * virtual addTab and placed by the virtual layoutTabs, so a subclass can change either step.
 */
#include "lattice/controls/LTTabBar.h"

#include "lattice/controls/LTTab.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace zd {

LTTabBar::LTTabBar(CGRect frame) : LTView(frame) {
    setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("tabBar"));
}

void LTTabBar::setTabItems(std::vector<Ref<LTTabItem>> items) {
    tabItems_ = std::move(items);
    for (const Ref<LTTab>& tab : tabViews_) tab->removeFromSuperview();
    tabViews_.clear();
    // With no tabs left, the first one is the selection from here on.
    selectedTabIndex_ = 0;
    for (size_t i = 0; i < tabItems_.size(); ++i) {
        Ref<LTTab> tab = LTTab::tabWithItem(tabItems_[i]);
        tab->setStylesWithSelector(tabStyle_);
        tab->addTarget(UIAction(self<LTTabBar>(), &LTTabBar::tabTouchedUp), UIControlEventTouchUpInside);
        addTab(tab);
        tabViews_.push_back(tab);
        // Marked on the tab itself: selectedTabIndex_ is already 0, so setSelectedTabIndex(0)
        // would return before selecting anything.
        if (static_cast<long>(i) == selectedTabIndex_) tab->setSelected(true);
    }
    setNeedsLayout();
}

// An index outside the tabs is stored as given: the old tab is deselected, no new one is selected,
// and the delegate still hears the number.
void LTTabBar::setSelectedTabIndex(long index) {
    if (index == selectedTabIndex_) return;
    if (Ref<LTTab> old = selectedTabView()) old->setSelected(false);
    selectedTabIndex_ = index;
    if (Ref<LTTab> now = selectedTabView()) now->setSelected(true);
    // Comes last, so a delegate that asks the bar finds the new selection in place.
    if (Ref<LTTabDelegate> delegate = delegate_.lock()) delegate->tabBarTabSelected(*this, selectedTabIndex_);
}

Ref<LTTabItem> LTTabBar::selectedTabItem() const {
    // kNoSelection is the largest long, so the upper bound catches it too.
    if (selectedTabIndex_ < 0 || selectedTabIndex_ >= static_cast<long>(tabItems_.size())) return nullptr;
    return tabItems_[selectedTabIndex_];
}

void LTTabBar::setSelectedTabItem(const Ref<LTTabItem>& item) {
    auto found = std::find(tabItems_.begin(), tabItems_.end(), item);
    if (found != tabItems_.end()) setSelectedTabIndex(found - tabItems_.begin());
}

Ref<LTTab> LTTabBar::selectedTabView() const {
    if (selectedTabIndex_ < 0 || selectedTabIndex_ >= static_cast<long>(tabViews_.size())) return nullptr;
    return tabViews_[selectedTabIndex_];
}

void LTTabBar::setSelectedTabView(const Ref<LTTab>& tab) {
    auto found = std::find(tabViews_.begin(), tabViews_.end(), tab);
    if (found != tabViews_.end()) setSelectedTabIndex(found - tabViews_.begin());
}

void LTTabBar::tabTouchedUp(LTTab* tab) {
    if (tab) setSelectedTabView(tab->self<LTTab>());
}

void LTTabBar::showTabAtIndex(long index) { setTabHidden(index, false); }
void LTTabBar::hideTabAtIndex(long index) { setTabHidden(index, true); }

void LTTabBar::setTabHidden(long index, bool hidden) {
    if (index < 0 || index >= static_cast<long>(tabViews_.size())) {
        zlog("LTTabBar: no tab at index %ld of %zu to %s", index, tabViews_.size(), hidden ? "hide" : "show");
        return;
    }
    tabViews_[index]->setHidden(hidden);
}

void LTTabBar::addTab(const Ref<LTTab>& tab) { addSubview(tab); }

void LTTabBar::layoutSubviews() {
    LTView::layoutSubviews();
    layoutTabs();
}

CGSize LTTabBar::layoutTabs() {
    const CGSize bar = bounds().size;
    const size_t n = tabViews_.size();
    std::vector<CGFloat> widths;
    widths.reserve(n);
    for (const Ref<LTTab>& tab : tabViews_) widths.push_back(tab->sizeThatFits(CGSizeZero).width);

    if (contentMode() == UIViewContentModeScaleToFill && n > 0) {
        CGFloat total = 2 * kTabMargin, content = 0, widest = 0;
        for (CGFloat w : widths) {
            total += w;
            content += w - 20;
            widest = std::max(widest, w);
        }
        // Each width counts as 20 fixed points plus content, and only the content shrinks. In a
        // 320-point bar, widths 121, 133 and 147 hold 341 points of content for 240 available, so
        // the first becomes ceil(101 * 240 / 341) + 20 = 92.
        const CGFloat available = bar.width - 2 * kTabMargin - 20 * static_cast<CGFloat>(n);
        if (content > available) {
            for (CGFloat& w : widths) w = std::ceil((w - 20) * available / content) + 20;
        } else {
            const CGFloat equal = std::ceil((bar.width - 2 * kTabMargin) / static_cast<CGFloat>(n));
            // Natural widths stay only when a tab is wider than the equal share and less than one
            // margin is left over: 40 and 255 in 320 leave 5, with a share of 150.
            if (!(widest > equal && bar.width - total < kTabMargin))
                std::fill(widths.begin(), widths.end(), equal);
        }
    }

    CGFloat x = kTabMargin;
    for (size_t i = 0; i < n; ++i) {
        tabViews_[i]->setFrame(CGRectMake(x, 0, widths[i], bar.height));
        x += widths[i];
    }
    return CGSizeMake(x, bar.height);
}

} // namespace zd
