// MessageListDataSource: the rows of a message or conversation list (thread
// rows and the paging row) with a swipe delete on every thread row. The
// delete goes to the screen that owns the table, by a callback it gives,
// so with two message screens alive one swipe deletes once.
// PMTableDataSource and ConversationTableDataSource give the empty texts.
#pragma once

#include "screens/forum/ForumTableViewDataSource.h"

#include <cstdint>
#include <functional>

namespace zd {

class MessageListDataSource : public ForumTableViewDataSource {
public:
    // The id of the swiped row.
    using DeleteRow = std::function<void(std::int32_t)>;

    MessageListDataSource(DeleteRow deleteRow, std::vector<Rows> lists, std::optional<std::vector<std::string>> sections)
        : ForumTableViewDataSource(std::move(lists), std::move(sections)), deleteRow_(std::move(deleteRow)) {}

    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;

private:
    DeleteRow deleteRow_;
};

class PMTableDataSource : public MessageListDataSource {
public:
    using MessageListDataSource::MessageListDataSource;
    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;
};

class ConversationTableDataSource : public MessageListDataSource {
public:
    using MessageListDataSource::MessageListDataSource;
    std::string titleForEmpty() override;
    std::string subtitleForEmpty() override;
};

} // namespace zd
