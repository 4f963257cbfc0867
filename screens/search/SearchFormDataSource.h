// SearchFormDataSource: the sections of a form with picker rows.
//
// A picker row's text changes while its cell may be shown again for the
// same row, which a text cell would not redraw; this source writes the
// row's current text into its cell each time the cell appears.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"

namespace zd {

class SearchFormDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    // LTTableViewDataSource:
    void tableViewCellWillAppearAtIndexPath(UITableView& tableView, UITableViewCell& cell, NSIndexPath indexPath) override;
};

} // namespace zd
