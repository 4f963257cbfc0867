// CategoryTableDataSource: the directory's rows, drawn by the directory's
// own cell, the button row's cell, or the framework's.
#pragma once

#include "lattice/tables/LTListDataSource.h"

namespace zd {

class CategoryTableDataSource : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;
    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

} // namespace zd
