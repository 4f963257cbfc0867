// MessageListDelegate: the table delegate of the message and conversation
// lists. A tapped thread row is handed to the screen (rowTapped) before its
// address opens; the paging row can be neither swiped away nor indented; a
// pull of 65 points or more calls reload unless the screen is loading;
// section headers take no height. PMTableDelegate clears an unread mark at
// once; ConversationTableDelegate leaves that to the thread screen.
#pragma once

#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

#include <functional>

namespace zd {

class ThreadSummaryTableItem;

class MessageListDelegate : public LTTableViewDragRefreshDelegate {
public:
    struct Hooks {
        std::function<bool()> isLoading;
        std::function<void()> reload;
    };

    MessageListDelegate(const Ref<LTTableViewController>& controller, Hooks hooks)
        : LTTableViewDragRefreshDelegate(controller), hooks_(std::move(hooks)) {}

    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                       NSIndexPath indexPath) override;
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;

protected:
    virtual void rowTapped(ThreadSummaryTableItem& row) = 0;

private:
    Hooks hooks_;
};

class PMTableDelegate : public MessageListDelegate {
public:
    using MessageListDelegate::MessageListDelegate;

protected:
    void rowTapped(ThreadSummaryTableItem& row) override;
};

class ConversationTableDelegate : public MessageListDelegate {
public:
    // The screen keeps the unread row it is told of.
    ConversationTableDelegate(const Ref<LTTableViewController>& controller, Hooks hooks,
                              std::function<void(ThreadSummaryTableItem&)> keepTapped)
        : MessageListDelegate(controller, std::move(hooks)), keepTapped_(std::move(keepTapped)) {}

protected:
    void rowTapped(ThreadSummaryTableItem& row) override;

private:
    std::function<void(ThreadSummaryTableItem&)> keepTapped_;
};

} // namespace zd
