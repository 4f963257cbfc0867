// A table data source and delegate for tests: rows of any objects, each
// drawn by the cell class the row-object lookup names, at that class's
// height; selections are recorded.
#pragma once

#include "lattice/tables/LTTableCellClass.h"
#include "lattice/tables/LTTableViewCell.h"
#include "platform/ui/UITableView.h"

#include <vector>

namespace zd::test {

class LookupRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return static_cast<long>(objects.size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        const Ref<Object>& object = objects[static_cast<size_t>(path.row)];
        auto cell = LTTableCellClass::forObject(object)->makeCell(UITableViewCellStyleDefault, {});
        cell->setObject(object);
        return cell;
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        const Ref<Object>& object = objects[static_cast<size_t>(path.row)];
        return LTTableCellClass::forObject(object)->rowHeight(table, object);
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path) override { selected.push_back(path.row); }

    std::vector<Ref<Object>> objects;
    std::vector<long> selected;
};

} // namespace zd::test
