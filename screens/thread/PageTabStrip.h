// PageTabStrip: the row of page numbers at the top of a paged list (a
// thread's posts, messages, subscriptions). One tab per page while they fit;
// past a threshold it shows the first, last and current pages and as many
// neighbours as the screen's width allows, with a "..." tab for each run of
// pages left out, which asks for a page number in a text-input alert.
//
// The screen rebuilds the strip after each page arrives; a rebuild never
// reports a page choice, so only the person's taps and jumps reach the
// page delegate. After Cancel or an invalid number the tab of the page
// shown is selected again, silently.
#pragma once

#include "lattice/controls/LTTabStrip.h"
#include "lattice/views/TextAlertView.h"
#include "screens/thread/PageTabStripDelegate.h"

#include <set>
#include <string>
#include <vector>

namespace zd {

class UIViewController;

class PageTabStrip : public LTTabStrip, public LTTabDelegate, public TextAlertViewDelegate {
public:
    static constexpr CGFloat kHeight = 40;

    // As wide as the screen in the present orientation.
    explicit PageTabStrip(const Ref<UIViewController>& viewController);

    // Not held.
    void setPageDelegate(const Ref<PageTabStripDelegate>& delegate) { pageDelegate_ = delegate; }

    // Rebuilds the tabs for the whole list; nothing for an empty list. A page
    // size of 0 counts the list as one page. Any total may come: the tabs
    // made, and the work, are bounded by the screen's width, never by the
    // number of pages.
    void buildPager(long totalPosts, long perPage, long currentPage);
    // Rebuilds for the new orientation's width.
    void pagerRotated();

    long pageCount() const;
    long currentPage() const { return currentPage_; }

    // The tab for a page index (from 0).
    static Ref<LTTabItem> buildItem(long pageIndex);
    // The estimated width of the strip showing the flagged pages.
    static CGFloat getTotalWidth(const std::vector<bool>& shown);
    // The same for the pages (indexes from 0) of a list of that many pages.
    static CGFloat estimatedWidth(const std::set<long>& shown, long pages);
    // Which pages (indexes from 0, in order) get a tab when they do not all
    // fit in `width`.
    static std::vector<long> choosePages(long pages, long currentPage, CGFloat width);
    // -1 for a "..." tab, else the page the tab stands for.
    long processTap(long tabIndex) const;
    // The jump dialog; the strip is its delegate.
    void showAlert();

    void tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) override;
    void alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) override;

private:
    // Selects the tab without reporting a page choice.
    void selectSilently(long tabIndex);

    Weak<UIViewController> viewController_;
    Weak<PageTabStripDelegate> pageDelegate_;
    long totalPosts_ = 0;
    long perPage_ = 0;
    long lastIndex_ = 0;
    long currentPage_ = 1;
    // The tab of the page shown, as the last rebuild placed it.
    long currentTabIndex_ = 0;
    bool ignoreChange_ = false;
};

} // namespace zd
