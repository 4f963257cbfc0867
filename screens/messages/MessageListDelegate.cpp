/*
 * Routes taps, swipes and pulls on a message list to the screen behind it. A tap on a thread row
 * runs the subclass's rowTapped before the address opens, while other rows take the base class's
 * path. Pulls reach the screen through the hooks, either of which may be empty.
 */
#include "screens/messages/MessageListDelegate.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIScrollView.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

void MessageListDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    auto row = cast<ThreadSummaryTableItem>(objectAt(tableView, indexPath));
    Ref<LTTableViewController> screen = controller();
    // With no screen left to ask about the address, even a thread row falls back to the base
    // handling, and rowTapped is not called.
    if (!row || !screen) {
        LTTableViewDragRefreshDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    rowTapped(*row);
    if (!row->URL().empty() && screen->shouldOpenURL(row->URL())) LTOpenURL(row->URL());
}

UITableViewCellEditingStyle MessageListDelegate::tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                                        NSIndexPath indexPath) {
    return cast<ThreadSummaryTableItem>(objectAt(tableView, indexPath)) ? UITableViewCellEditingStyleDelete
                                                                        : UITableViewCellEditingStyleNone;
}

bool MessageListDelegate::tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView,
                                                                          NSIndexPath indexPath) {
    return cast<ThreadSummaryTableItem>(objectAt(tableView, indexPath)) != nullptr;
}

void MessageListDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    // Read before the base class handles the release, so that nothing it does to the offset can
    // affect the test. Pulling down makes the offset negative: -70 counts as a pull, -40 does not.
    const bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    // A missing isLoading hook counts as not loading.
    if (pulled && hooks_.reload && !(hooks_.isLoading && hooks_.isLoading())) hooks_.reload();
}

std::optional<CGFloat> MessageListDelegate::tableViewHeightForHeaderInSection(UITableView&, long) { return 0; }

void PMTableDelegate::rowTapped(ThreadSummaryTableItem& row) {
    // The list is drawn again when it shows next, without the mark.
    if (row.threadNew() == 1) row.setThreadNew(0);
}

void ConversationTableDelegate::rowTapped(ThreadSummaryTableItem& row) {
    // A row without a mark is not reported, so tapping it leaves the row the screen kept earlier
    // in place.
    if (row.threadNew() != 0 && keepTapped_) keepTapped_(row);
}

} // namespace zd
