// NewsSectionTableDataSource: the rows of the news screen, articles with
// their own cell and the footer row with its button.
#pragma once

#include "lattice/tables/LTListDataSource.h"

namespace zd {

class NewsSectionTableDataSource : public LTListDataSource {
public:
    using LTListDataSource::LTListDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

} // namespace zd
