/*
 * Picks the cell class for each row of the poll's table and turns taps on option rows into ticks.
 * A tick is kept twice, in the item and as the visible cell's check mark, because cells exist only
 * for rows on the screen while the item is what the controller reads when the vote is sent. The
 * tap handler asks the controller whether and how the member may vote, and enables the Vote button
 * once a tick has changed.
 */
#include "screens/poll/PollTableDataSource.h"

#include "lattice/tables/LTTableCellClass.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "screens/poll/PollOptionItem.h"
#include "screens/poll/PollTableItem.h"
#include "screens/poll/PollTableViewController.h"

namespace zd {

namespace {
// Section 0 holds the question and the notes; the options follow in section 1.
constexpr long OptionsSection = 1;
} // namespace

const LTTableCellClass& PollTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                         const Ref<Object>& object) {
    // The poll's own classes are asked for first, since both derive from general table items that
    // the base class would be left to match.
    if (dynamic_cast<PollTableItem*>(object.get())) return LTTableCellClass::of<PollTableItemCell>();
    if (dynamic_cast<PollOptionItem*>(object.get())) return LTTableCellClass::of<PollOptionItemCell>();
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

void PollTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    auto screen = std::dynamic_pointer_cast<PollTableViewController>(controller());
    if (!screen || screen->votingOffByBuild()) {
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    Ref<Object> object = source ? source->tableViewObjectForRowAtIndexPath(tableView, indexPath) : nullptr;
    auto item = cast<PollOptionItem>(object);
    Ref<UITableViewCell> cell = tableView.cellForRowAtIndexPath(indexPath);
    // Rows of the first section hold no option item, so their taps end here, before any voting
    // state is looked at.
    if (!item || !cast<PollOptionItemCell>(cell)) {
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    if (!screen->canVote()) {
        tableView.deselectRowAtIndexPath(indexPath, false);
        return;
    }
    auto enableVote = [&] {
        if (const Ref<UIBarButtonItem>& vote = screen->navigationItem()->rightBarButtonItem()) vote->setEnabled(true);
    };

    if (screen->multiple()) {
        bool ticked = cell->accessoryType() == UITableViewCellAccessoryCheckmark;
        cell->setAccessoryType(ticked ? UITableViewCellAccessoryNone : UITableViewCellAccessoryCheckmark);
        item->setSelected(!item->selected());
        enableVote();
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }

    // With nothing tapped yet this holds for any row, so a tick that came with the reply is
    // cleared as well. A second tap on the same row skips the block and leaves its tick on.
    if (!oldIndexPath_ || oldIndexPath_->row != indexPath.row) {
        const auto& lists = source->items();
        if (lists.size() > OptionsSection) {
            const LTSectionedDataSource::Rows& options = lists[OptionsSection];
            // The sweep includes the tapped row, so the new tick has to be set after it. With row
            // 0 ticked and row 2 tapped, all rows are cleared and then row 2 is ticked.
            for (size_t row = 0; row < options.size(); ++row) {
                NSIndexPath path = NSIndexPath::indexPathForRow(static_cast<long>(row), OptionsSection);
                // Rows off the screen have no cell; only their item changes.
                if (Ref<UITableViewCell> other = tableView.cellForRowAtIndexPath(path))
                    other->setAccessoryType(UITableViewCellAccessoryNone);
                if (auto option = cast<PollOptionItem>(options[row])) option->setSelected(false);
            }
        }
        cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
        item->setSelected(true);
        enableVote();
    }
    oldIndexPath_ = indexPath;
    tableView.deselectRowAtIndexPath(indexPath, true);
}

} // namespace zd
