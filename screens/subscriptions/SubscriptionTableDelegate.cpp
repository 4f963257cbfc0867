/*
 * Decides how the rows of the subscriptions table react to editing, taps and pulls. A tap is
 * sorted by row type: threads and outside links are dealt with here, the remaining rows go to the
 * base class. The screen is reached through controller(), which is also where a pull ends up as a
 * reload.
 */
#include "screens/subscriptions/SubscriptionTableDelegate.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/ui/UIScrollView.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ForumTableItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/subscriptions/SubscriptionViewController.h"

namespace zd {

namespace {
bool isPagingRow(const Ref<Object>& object) { return dynamic_cast<const ButtonTableItem*>(object.get()) != nullptr; }
} // namespace

UITableViewCellEditingStyle SubscriptionTableDelegate::tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                                              NSIndexPath indexPath) {
    return isPagingRow(objectAt(tableView, indexPath)) ? UITableViewCellEditingStyleNone
                                                       : UITableViewCellEditingStyleDelete;
}

bool SubscriptionTableDelegate::tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView,
                                                                               NSIndexPath indexPath) {
    return !isPagingRow(objectAt(tableView, indexPath));
}

void SubscriptionTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    auto screen = std::dynamic_pointer_cast<SubscriptionViewController>(controller());
    Ref<Object> object = objectAt(tableView, indexPath);
    // Without a screen a thread row falls through to the base class, because both pointers are
    // part of the condition.
    if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object); thread && screen) {
        if (thread->threadNew() != 0) screen->setTappedItem(thread);
        // The screen has the last word on whether the thread opens; a refused tap still ends here.
        if (!thread->URL().empty() && screen->shouldOpenURL(thread->URL())) LTOpenURL(thread->URL());
        return;
    }
    // A favourite that is a web link came from the forum, not from this
    // application: it opens only where content may.
    if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object);
        forum && !forum->URL().starts_with("zd://forumTableView/")) {
        LTOpenContentURL(forum->URL());
        return;
    }
    LTTableViewDragRefreshDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

// The offset is read before the base class runs, since that call may move the table. An offset
// exactly at the threshold counts as a pull, and a running load keeps a second one from starting.
void SubscriptionTableDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    const bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    auto screen = std::dynamic_pointer_cast<SubscriptionViewController>(controller());
    if (pulled && screen && !screen->isLoading()) screen->reloadPressed();
}

} // namespace zd
