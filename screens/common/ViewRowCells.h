// The app's rows for a view the screen made (an in-house ad's web view, 52
// points high, filling the row) and for a bare control (a switch, a text
// view, an editor). Neither highlights when touched; control rows are never
// reused, so each control keeps a cell of its own.
#pragma once

#include "lattice/tables/LTTableControlCell.h"

namespace zd {

class ViewRowCell : public LTTableFlushViewCell {
public:
    ViewRowCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
};

class GenericControlCell : public LTTableControlCell {
public:
    // The reuse identifier is ignored: these cells are never reused.
    GenericControlCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});
};

} // namespace zd
