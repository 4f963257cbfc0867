// ThreadTableDataSource: the rows of a thread page (or of a private
// message) in one untitled section, each paired with the cell that draws
// it: posts, the topic and button rows, the paging row, ad rows, the
// conversation caption and the vote header.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"

namespace zd {

class ThreadTableDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

} // namespace zd
