#include "screens/search/SearchDetailViewController.h"

#include "platform/ui/UITableViewCell.h"
#include "screens/common/ScreenRotation.h"
#include "screens/search/SearchDetailTable.h"
#include "screens/search/SearchDetailTableTextItem.h"

namespace zd {

SearchDetailViewController::SearchDetailViewController(const Dictionary& query,
                                                       const Ref<SearchDetailTableTextItem>& field)
    : LTTableViewController(UITableViewStyleGrouped), field_(field) {
    setTitle(std::string(query["title"].string()));
    defaultSelection_ = std::string(query["defaultSelection"].string());
    for (const Value& choice : query["validSelections"].array()) validSelections_.emplace_back(choice.string());
}

Ref<LTTableViewDelegate> SearchDetailViewController::createDelegate() {
    return make<SearchDetailTableDelegate>(self<LTTableViewController>());
}

void SearchDetailViewController::loadView() {
    LTTableViewController::loadView();
    std::vector<Ref<Object>> items;
    for (const std::string& choice : validSelections_) {
        auto item = SearchDetailTableItem::itemWithText<SearchDetailTableItem>(choice);
        item->setSelected(choice == defaultSelection_);
        items.push_back(item);
    }
    setDataSource(SearchDetailTableDataSource::dataSourceWithItems(std::move(items)));
}

void SearchDetailViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    auto delegate = std::dynamic_pointer_cast<SearchDetailTableDelegate>(tableDelegate());
    for (size_t i = 0; i < validSelections_.size(); ++i) {
        if (validSelections_[i] != defaultSelection_) continue;
        NSIndexPath path = NSIndexPath::indexPathForRow(static_cast<long>(i), 0);
        if (delegate) delegate->setOldIndexPath(path);
        if (Ref<UITableViewCell> cell = tableView()->cellForRowAtIndexPath(path))
            cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
        break;
    }
}

void SearchDetailViewController::viewWillDisappear(bool animated) {
    LTTableViewController::viewWillDisappear(animated);
    auto source = std::dynamic_pointer_cast<SearchDetailTableDataSource>(dataSource());
    Ref<SearchDetailTableTextItem> field = field_.lock();
    if (!source || !field) return;
    for (const Ref<Object>& object : source->items()) {
        auto* item = dynamic_cast<SearchDetailTableItem*>(object.get());
        if (item && item->selected()) {
            field->choose(item->text());
            return;
        }
    }
}

bool SearchDetailViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void SearchDetailViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    tableView()->reloadData();
}

} // namespace zd
