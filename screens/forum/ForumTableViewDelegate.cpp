/*
 * Turns taps, touches and drags on a forum list's table into calls on its screen or into opened
 * addresses. A tap is tested against the row types in turn, and a row handled here returns before
 * the base class sees it; touches and drags go to the base class as well. The screen is found by a
 * cast on each event, and its calls are skipped when the controller is of another type.
 */
#include "screens/forum/ForumTableViewDelegate.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/ui/UIScrollView.h"
#include "screens/common/ForumTableItem.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/ImageItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

void ForumTableViewDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    auto screen = std::dynamic_pointer_cast<ForumTableViewController>(controller());
    Ref<Object> object = objectAt(tableView, indexPath);
    // A thread row is taken here only when the controller is a ForumTableViewController; otherwise
    // it goes on to the tests below.
    if (auto thread = std::dynamic_pointer_cast<ThreadSummaryTableItem>(object); thread && screen) {
        // Unread (1) and replied (2) rows both count, and the item is stored before the address
        // opens.
        if (thread->threadNew() != 0) screen->setTappedItem(thread);
        if (!thread->URL().empty() && screen->shouldOpenURL(thread->URL())) LTOpenURL(thread->URL());
        return;
    }
    // The build's banner opens the address the build gives it.
    if (auto banner = std::dynamic_pointer_cast<ImageItem>(object)) {
        if (!banner->linkURL().empty()) LTOpenURL(banner->linkURL());
        return;
    }
    // A forum row that is a web link came from the forum's settings, not
    // from this application: it opens only where content may.
    if (auto forum = std::dynamic_pointer_cast<ForumTableItem>(object);
        forum && !forum->URL().starts_with(ForumTableViewController::kForumPathPrefix)) {
        LTOpenContentURL(forum->URL());
        return;
    }
    // Forum rows whose address starts with kForumPathPrefix are among those left to the base
    // class.
    LTTableViewDragRefreshDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

void ForumTableViewDelegate::tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches, UIEvent* event) {
    LTTableViewDragRefreshDelegate::tableViewTouchesBegan(tableView, touches, event);
    if (auto screen = std::dynamic_pointer_cast<ForumTableViewController>(controller())) screen->doneSearching();
}

void ForumTableViewDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    // Read before the base class runs, so the decision rests on the offset at release. Pulling the
    // table down makes the offset negative, hence the <=.
    const bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    auto screen = std::dynamic_pointer_cast<ForumTableViewController>(controller());
    // Asked after the base call, so a load started there also prevents a second one.
    if (pulled && screen && !screen->isLoading()) screen->reloadPressed();
}

} // namespace zd
