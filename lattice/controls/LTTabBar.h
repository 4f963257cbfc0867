// LTTabBar: a style-drawn row of tabs, one per item, with exactly one
// selected; the delegate hears every change of selection, from a tap or
// from code, but not the reset to the first tab that new items bring.
//
// Tabs sit at their natural widths from a 10-point margin; a bar whose
// content mode is scale-to-fill shares its width among them instead.
#pragma once

#include "lattice/views/LTView.h"

#include <limits>
#include <string>
#include <vector>

namespace zd {

class LTTab;
class LTTabBar;
class LTTabItem;

class LTTabDelegate {
public:
    virtual ~LTTabDelegate() = default;
    virtual void tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) = 0;
};

class LTTabBar : public LTView {
public:
    static constexpr long kNoSelection = std::numeric_limits<long>::max();
    static constexpr CGFloat kTabMargin = 10;

    explicit LTTabBar(CGRect frame = CGRectZero);

    const std::string& tabStyle() const { return tabStyle_; }
    void setTabStyle(std::string style) { tabStyle_ = std::move(style); }
    const std::vector<Ref<LTTabItem>>& tabItems() const { return tabItems_; }
    // New tabs for the items; the first becomes selected without a word to the delegate.
    virtual void setTabItems(std::vector<Ref<LTTabItem>> items);
    const std::vector<Ref<LTTab>>& tabViews() const { return tabViews_; }

    long selectedTabIndex() const { return selectedTabIndex_; }
    void setSelectedTabIndex(long index);
    // Null without a selection or for an index outside the items.
    Ref<LTTabItem> selectedTabItem() const;
    void setSelectedTabItem(const Ref<LTTabItem>& item);
    // Null without a selection or for an index outside the tabs.
    Ref<LTTab> selectedTabView() const;
    void setSelectedTabView(const Ref<LTTab>& tab);
    void tabTouchedUp(LTTab* tab);

    // The tab keeps its place in the layout; an index outside is logged and ignored.
    void showTabAtIndex(long index);
    void hideTabAtIndex(long index);

    // Not held.
    void setDelegate(const Ref<LTTabDelegate>& delegate) { delegate_ = delegate; }

    void layoutSubviews() override;
    // Places the tabs; answers the size they take (x after the last, bar height).
    virtual CGSize layoutTabs();

protected:
    virtual void addTab(const Ref<LTTab>& tab);

private:
    void setTabHidden(long index, bool hidden);

    std::string tabStyle_ = "tab:";
    long selectedTabIndex_ = kNoSelection;
    std::vector<Ref<LTTabItem>> tabItems_;
    std::vector<Ref<LTTab>> tabViews_;
    Weak<LTTabDelegate> delegate_;
};

} // namespace zd
