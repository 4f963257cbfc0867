/*
 * Answers the table's questions about editing and routes the user's edits back to the screen. It
 * stores no change itself: a delete or a drag finds the screen through the table's delegate and is
 * passed on to it. The rows change on screen once the controller supplies new ones or accepts the
 * new order.
 */
#include "screens/subscriptions/SubscriptionTableDataSource.h"

#include "lattice/tables/LTTableViewDelegate.h"
#include "platform/foundation/Locale.h"
#include "screens/common/ForumTableItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/subscriptions/SubscriptionViewController.h"

namespace zd {

// The way to the screen is table, delegate, controller. The result is null when the delegate is
// gone or either one is of another type, and the callers then drop the edit.
Ref<SubscriptionViewController> SubscriptionTableDataSource::controllerOf(UITableView& tableView) {
    auto delegate = std::dynamic_pointer_cast<LTTableViewDelegate>(tableView.delegate().lock());
    return delegate ? std::dynamic_pointer_cast<SubscriptionViewController>(delegate->controller()) : nullptr;
}

// Goes by row type, which leaves out the paging row and the hint rows of editing.
bool SubscriptionTableDataSource::tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<Object> object = tableViewObjectForRowAtIndexPath(tableView, indexPath);
    return dynamic_cast<const ForumTableItem*>(object.get()) || dynamic_cast<const ThreadSummaryTableItem*>(object.get());
}

bool SubscriptionTableDataSource::tableViewCanMoveRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<Object> object = tableViewObjectForRowAtIndexPath(tableView, indexPath);
    return dynamic_cast<const ForumTableItem*>(object.get()) != nullptr;
}

void SubscriptionTableDataSource::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                                UITableViewCellEditingStyle style,
                                                                                NSIndexPath indexPath) {
    // No row is taken out of the table here. The controller asks for the page again, and the reply
    // brings a new data source without the row.
    if (style != UITableViewCellEditingStyleDelete) return;
    Ref<SubscriptionViewController> controller = controllerOf(tableView);
    if (!controller) return;
    Ref<Object> object = tableViewObjectForRowAtIndexPath(tableView, indexPath);
    if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object)) controller->deleteSub(thread->threadID());
    else if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object)) controller->deleteForum(forum->forumID());
}

void SubscriptionTableDataSource::tableViewMoveRowAtIndexPathToIndexPath(UITableView& tableView, NSIndexPath from,
                                                                         NSIndexPath to) {
    // Favourites fill a single section, so the row numbers alone tell the controller the move.
    if (from.section != 0 || to.section != 0) return;
    if (Ref<SubscriptionViewController> controller = controllerOf(tableView))
        controller->moveFavorite(from.row, to.row);
}

std::string SubscriptionTableDataSource::titleForEmpty() {
    return localizedString(forumsTab_ ? "No Favorite Forums" : "No Subscriptions");
}

std::string SubscriptionTableDataSource::subtitleForEmpty() {
    return localizedString(forumsTab_ ? "You have no favorite forums.  While viewing a forum, tap \"Add To Favorites\" "
                                         "to add a favorite forum."
                                       : "You have no thread subscriptions.  While viewing a thread, tap \"Subscribe to "
                                         "Thread\" to add a new subscription.");
}

} // namespace zd
