// ForumTableViewDelegate: the forum lists' table delegate. A tapped unread
// thread row is remembered on the screen (the thread screen clears its
// unread mark), a touch on the table ends a search in progress, and a pull
// of 65 points or more reloads the screen unless a load is running.
#pragma once

#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

namespace zd {

class ForumTableViewDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;

    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
};

} // namespace zd
