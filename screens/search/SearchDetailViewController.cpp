/*
 * Carries a choice from the form row to the picker and back. The constructor copies the query and
 * settles the starting index, loadView() turns the choices into items in the same order, and taps
 * then move the selected flag between those items. When the view is about to disappear, the
 * flagged position goes back to the row.
 */
#include "screens/search/SearchDetailViewController.h"

#include "platform/ui/UITableViewCell.h"
#include "screens/common/ScreenRotation.h"
#include "screens/search/SearchDetailTable.h"
#include "screens/search/SearchDetailTableTextItem.h"

#include <algorithm>

namespace zd {

SearchDetailViewController::SearchDetailViewController(const Dictionary& query,
                                                       const Ref<SearchDetailTableTextItem>& field)
    : LTTableViewController(UITableViewStyleGrouped), field_(field) {
    setTitle(std::string(query["title"].string()));
    defaultSelection_ = std::string(query["defaultSelection"].string());
    for (const Value& choice : query["validSelections"].array()) validSelections_.emplace_back(choice.string());
    const Value& index = query[SearchDetailTableTextItem::SelectedIndexKey];
    // The index counts only if it is in range and its choice matches the default text; otherwise
    // the first match is used. For A, B, A with default A, index 2 is kept, while index 1 names B
    // and falls back to 0.
    if (index.isInteger() && index.integerValue() >= 0 && size_t(index.integerValue()) < validSelections_.size() &&
        validSelections_[size_t(index.integerValue())] == defaultSelection_) {
        selectedIndex_ = size_t(index.integerValue());
    } else {
        auto found = std::find(validSelections_.begin(), validSelections_.end(), defaultSelection_);
        if (found != validSelections_.end()) selectedIndex_ = size_t(found - validSelections_.begin());
    }
}

// The tap handling and viewWillAppear() both rely on this delegate type.
Ref<LTTableViewDelegate> SearchDetailViewController::createDelegate() {
    return make<SearchDetailTableDelegate>(self<LTTableViewController>());
}

void SearchDetailViewController::loadView() {
    LTTableViewController::loadView();
    std::vector<Ref<Object>> items;
    for (size_t i = 0; i < validSelections_.size(); ++i) {
        auto item = SearchDetailTableItem::itemWithText<SearchDetailTableItem>(validSelections_[i]);
        // An empty selectedIndex_ equals no position, so no item is flagged when the current
        // choice is not in the list.
        item->setSelected(selectedIndex_ == i);
        items.push_back(item);
    }
    setDataSource(SearchDetailTableDataSource::dataSourceWithItems(std::move(items)));
}

void SearchDetailViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    auto delegate = std::dynamic_pointer_cast<SearchDetailTableDelegate>(tableDelegate());
    if (!selectedIndex_) return;
    NSIndexPath path = NSIndexPath::indexPathForRow(static_cast<long>(*selectedIndex_), 0);
    // Tells the delegate which row starts out marked; without this the first tap would add a
    // second checkmark and leave the old item flagged.
    if (delegate) delegate->setOldIndexPath(path);
    if (Ref<UITableViewCell> cell = tableView()->cellForRowAtIndexPath(path))
        cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
}

// Reads the item flags rather than selectedIndex_, which taps do not change. Item positions match
// the row's list, so i can go straight to chooseAt(). If the row has gone or nothing is flagged,
// nothing is written.
void SearchDetailViewController::viewWillDisappear(bool animated) {
    LTTableViewController::viewWillDisappear(animated);
    auto source = std::dynamic_pointer_cast<SearchDetailTableDataSource>(dataSource());
    Ref<SearchDetailTableTextItem> field = field_.lock();
    if (!source || !field) return;
    const std::vector<Ref<Object>>& items = source->items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = dynamic_cast<SearchDetailTableItem*>(items[i].get());
        if (item && item->selected()) {
            field->chooseAt(i);
            return;
        }
    }
}

bool SearchDetailViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void SearchDetailViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // Cells filled again by the reload take their checkmarks from the item flags, so a choice made
    // before the rotation stays marked.
    tableView()->reloadData();
}

} // namespace zd
