// The option picker's rows: one SearchDetailTableItem per choice, drawn by
// SearchDetailTableItemCell with a checkmark on the selected one; the data
// source gives every cell the blue selection style, and the delegate moves
// the single checkmark to the row tapped.
#pragma once

#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableViewDelegate.h"

#include <optional>

namespace zd {

class SearchDetailTableItem : public LTTableTextItem {
public:
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

private:
    bool selected_ = false;
};

class SearchDetailTableItemCell : public LTTableTextItemCell {
public:
    using LTTableTextItemCell::LTTableTextItemCell;

    // A cell shown again for the same choice still follows its mark.
    void setObject(const Ref<Object>& object) override;
};

class SearchDetailTableDataSource : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;
    static Ref<SearchDetailTableDataSource> dataSourceWithItems(std::vector<Ref<Object>> items) {
        return make<SearchDetailTableDataSource>(std::move(items));
    }

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
    void tableViewCellWillAppearAtIndexPath(UITableView& tableView, UITableViewCell& cell, NSIndexPath indexPath) override;
};

class SearchDetailTableDelegate : public LTTableViewDelegate {
public:
    using LTTableViewDelegate::LTTableViewDelegate;

    // The marked row, if any.
    const std::optional<NSIndexPath>& oldIndexPath() const { return oldIndexPath_; }
    void setOldIndexPath(std::optional<NSIndexPath> path) { oldIndexPath_ = path; }

    // LTTableViewDelegate:
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

private:
    std::optional<NSIndexPath> oldIndexPath_;
};

} // namespace zd
