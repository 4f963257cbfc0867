// SubscriptionViewController: the forum's "Subscribed" tab,
// "zd://subscriptions".
//
// Two tabs in a strip over one table: Threads, the threads the member
// subscribed to at the forum ("get_subscriptions", grouped by forum, page
// by page), and Forums, the sub-forums the person keeps as favourites on
// this device (the current forum record's "favs"), whose names and icons
// the forum gives ("get_forum_data"). Each tab keeps its page while the
// other shows. A thread row swiped away is unsubscribed at the forum; a
// forum row swiped away leaves the favourites; in editing the favourites
// are dragged into a new order, also onto the page before or after through
// the hint rows, and the order is stored in the forum record.
//
// Without a login the screen shows a notice and sends nothing. Login and
// logout elsewhere ("refreshSubs") and new unread counts (the forum tab bar
// through setReloadOnAppear) reload it when it next shows.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/controls/LTTabBar.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIActionSheet.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/ThreadNeighbours.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zd {

class ThreadSummaryTableItem;
class UIBarButtonItem;
class UILabel;

class SubscriptionViewController : public LTTableViewController,
                                   public ZDAddonRequestsDelegate,
                                   public LTTabDelegate,
                                   public PageTabStripDelegate,
                                   public UIActionSheetDelegate,
                                   public TappedThreadRowOwner {
public:
    enum Mode : int { LoadThreads = 0, Unsubscribe = 1, LoadForums = 2 };
    enum PageMode : int { ThreadsTab = 0, ForumsTab = 1 };

    static constexpr long kNotLoggedInLabelTag = 8912589;
    static constexpr CGFloat kStripHeight = 40;
    // The threads-per-fetch preference when it is below 1.
    static constexpr int kDefaultThreadsPerFetch = 10;

    SubscriptionViewController();
    ~SubscriptionViewController() override;

    // ---- State

    int pageMode() const { return pageMode_; }
    std::int64_t currentPage() const { return currentPage_; }
    std::int64_t totalSubs() const { return totalSubs_; }
    std::int64_t totalForums() const { return totalForums_; }
    const Array& subData() const { return subData_; }
    const Array& forumData() const { return forumData_; }
    // The preference, or its default when it is below 1.
    static int threadsPerFetch();
    // Pages of a list of `total` at threadsPerFetch.
    static std::int64_t pageCount(std::int64_t total);
    // Pages of the tab on screen.
    std::int64_t pages() const;
    bool reloadOnAppear() const { return reloadOnAppear_; }
    void setReloadOnAppear(bool reload) { reloadOnAppear_ = reload; }
    // TappedThreadRowOwner: the thread screen clears the row's new-posts
    // mark once its last page is read.
    Ref<ThreadSummaryTableItem> tappedItem() const override { return tappedItem_; }
    void setTappedItem(Ref<ThreadSummaryTableItem> item) { tappedItem_ = std::move(item); }
    const Ref<LTTabBar>& threadsForumsBar() const { return threadsForumsBar_; }
    const Ref<PageTabStrip>& pageTabStrip() const { return pageTabStrip_; }
    const Ref<UIView>& headerView() const { return headerView_; }
    const Ref<UIBarButtonItem>& threadSubRightButton() const { return threadSubRightButton_; }
    const Ref<UIBarButtonItem>& forumSubRightButton() const { return forumSubRightButton_; }
    const Ref<ZDAddonRequests>& requests() const { return requests_; }
    bool isLoading() const { return requests_->isLoading(); }
    const Ref<UIActionSheet>& actionSheet() const { return actionSheet_; }

    // ---- Loading and paging

    void initialLoad();
    void reloadPressed();
    void loadPreviousPage();
    void loadNextPage();
    // Login or logout happened elsewhere.
    void refreshSubs();
    // The favourite ids of the page on screen, joined with ",".
    std::string getForumIDsForPage() const;
    // Rebuilds the rows from the last replies.
    void updateTableWithData();

    // ---- Editing

    // The thread is unsubscribed at the forum, then the page reloads.
    void deleteSub(std::int64_t threadID);
    // The sub-forum leaves the favourites, then the page reloads.
    void deleteForum(std::int64_t forumID);
    // Adds (or removes) the hint rows of the page in editing.
    void addEditBlocks(bool editing);
    // A favourite row dragged from one row of the first section to another.
    void moveFavorite(long fromRow, long toRow);

    // ---- Menu

    void multiButtonPressed();
    void exitPressed();
    void actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) override;

    // LTTabDelegate (the Threads/Forums strip).
    void tabBarTabSelected(LTTabBar& tabBar, long selectedIndex) override;
    // PageTabStripDelegate
    void pageChanged(PageTabStrip& strip, long page) override;
    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    // The unread counts of a refusal are passed on too, then the refusal is
    // shown as any other.
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonShowLoading(bool show) override;

    // ---- Screen

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    CGRect rectForOverlayView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    // Without a login the notice of the label stands alone.
    void showEmpty(bool show) override;

private:
    void sendPageRequest();
    // The strip under the tabs and the header's height for a list of `total`.
    void rebuildHeader(std::int64_t total);
    Ref<UILabel> notLoggedInLabel(bool create);

    Array subData_;
    std::int64_t totalSubs_ = 0;
    std::int64_t subCurrentPage_ = 1;
    Array forumData_;
    std::int64_t totalForums_ = 0;
    std::int64_t forumsCurrentPage_ = 1;
    std::int64_t currentPage_ = 1;
    int pageMode_ = ThreadsTab;
    bool reloadOnAppear_ = false;
    Ref<PageTabStrip> pageTabStrip_;
    Ref<LTTabBar> threadsForumsBar_;
    Ref<UIView> headerView_;
    Ref<ThreadSummaryTableItem> tappedItem_;
    Ref<UIBarButtonItem> threadSubRightButton_, forumSubRightButton_;
    Ref<UIActionSheet> actionSheet_;
    Ref<ZDAddonRequests> requests_;
    ObservationToken refreshObserver_, reloadObserver_;
};

} // namespace zd
