// SubscriptionTableDelegate: the subscriptions screen's table delegate. The
// paging row can be neither deleted nor indented; a tapped thread row with
// new posts is remembered on the screen; a forum row that is a web link
// opens only where content may; a pull of 65 points or more reloads the tab
// on screen unless a load is running.
#pragma once

#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

namespace zd {

class SubscriptionTableDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;

    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
};

} // namespace zd
