/*
 * Keeps the picker's single checkmark in two places: the item's selected flag, which lasts, and
 * the accessory of whatever cell now shows that item. A tap updates both through the delegate, and
 * a cell given an item later takes its mark from the flag.
 */
#include "screens/search/SearchDetailTable.h"

#include "platform/ui/UITableViewCell.h"

namespace zd {

namespace {

// Touches only a cell the table has at hand; a row without one gets its mark from setObject() when
// it is next shown.
void mark(UITableView& tableView, NSIndexPath path, bool selected) {
    if (Ref<UITableViewCell> cell = tableView.cellForRowAtIndexPath(path))
        cell->setAccessoryType(selected ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

} // namespace

void SearchDetailTableItemCell::setObject(const Ref<Object>& object) {
    LTTableTextItemCell::setObject(object);
    auto* item = dynamic_cast<SearchDetailTableItem*>(object.get());
    // The none case must be set as well, because a reused cell may still carry another row's
    // checkmark.
    setAccessoryType(item && item->selected() ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

const LTTableCellClass& SearchDetailTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                                 const Ref<Object>& object) {
    if (dynamic_cast<SearchDetailTableItem*>(object.get())) return LTTableCellClass::of<SearchDetailTableItemCell>();
    return LTListDataSource::tableViewCellClassForObject(tableView, object);
}

void SearchDetailTableDataSource::tableViewCellWillAppearAtIndexPath(UITableView&, UITableViewCell& cell, NSIndexPath) {
    cell.setSelectionStyle(UITableViewCellSelectionStyleBlue);
}

void SearchDetailTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    // Tapping the marked row again changes no mark, so a choice can be moved but not cleared. With
    // no earlier path, there is no old mark to remove.
    if (!oldIndexPath_ || *oldIndexPath_ != indexPath) {
        mark(tableView, indexPath, true);
        if (oldIndexPath_) mark(tableView, *oldIndexPath_, false);
        if (auto item = std::dynamic_pointer_cast<SearchDetailTableItem>(objectAt(tableView, indexPath)))
            item->setSelected(true);
        if (oldIndexPath_)
            if (auto old = std::dynamic_pointer_cast<SearchDetailTableItem>(objectAt(tableView, *oldIndexPath_)))
                old->setSelected(false);
        oldIndexPath_ = indexPath;
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

} // namespace zd
