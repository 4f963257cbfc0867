/*
 * Casting the row's object to a thread row decides what can be swiped, and the edit check and the
 * commit both do it, so a paging row fails at either step. A confirmed delete hands only the row's
 * thread id to the callback and leaves the table's own rows alone. The two subclasses add nothing
 * but the texts for an empty list.
 */
#include "screens/messages/MessageListDataSource.h"

#include "platform/foundation/Locale.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

bool MessageListDataSource::tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    return cast<ThreadSummaryTableItem>(tableViewObjectForRowAtIndexPath(tableView, indexPath)) != nullptr;
}

void MessageListDataSource::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                         UITableViewCellEditingStyle style,
                                                                         NSIndexPath indexPath) {
    // An empty callback is tested first because calling an empty std::function throws.
    if (style != UITableViewCellEditingStyleDelete || !deleteRow_) return;
    // The row stays until the page comes back from the forum.
    if (auto row = cast<ThreadSummaryTableItem>(tableViewObjectForRowAtIndexPath(tableView, indexPath)))
        deleteRow_(row->threadID());
}

std::string PMTableDataSource::titleForEmpty() { return localizedString("No Private Messages"); }

std::string PMTableDataSource::subtitleForEmpty() {
    return localizedString("There are no private messages in this folder.");
}

std::string ConversationTableDataSource::titleForEmpty() { return localizedString("No Conversations"); }

std::string ConversationTableDataSource::subtitleForEmpty() {
    return localizedString("You have no ongoing conversations.");
}

} // namespace zd
