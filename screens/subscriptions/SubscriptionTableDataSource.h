// SubscriptionTableDataSource: the rows of the subscriptions screen (thread
// rows grouped by forum, or favourite forum rows with the hint rows of
// editing). Thread and forum rows can be swiped away; only forum rows can
// be dragged, and a drag is handed to the screen, which stores the order.
// The empty notice names the tab on screen.
#pragma once

#include "screens/forum/ForumTableViewDataSource.h"

namespace zd {

class SubscriptionViewController;

class SubscriptionTableDataSource : public ForumTableViewDataSource {
public:
    using ForumTableViewDataSource::ForumTableViewDataSource;

    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanMoveRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;
    void tableViewMoveRowAtIndexPathToIndexPath(UITableView& tableView, NSIndexPath from, NSIndexPath to) override;

    // The empty notice names the Forums tab rather than the Threads tab.
    void setForumsTab(bool forums) { forumsTab_ = forums; }

    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;

private:
    static Ref<SubscriptionViewController> controllerOf(UITableView& tableView);

    bool forumsTab_ = false;
};

} // namespace zd
