/*
 * Switches off the selection style in both constructors once the base cell is built, and gives the
 * control cell's base an empty reuse identifier whatever the caller passed.
 */
#include "screens/common/ViewRowCells.h"

namespace zd {

ViewRowCell::ViewRowCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableFlushViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

CGFloat ViewRowCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return 52; }

GenericControlCell::GenericControlCell(UITableViewCellStyle style, const std::string&)
    : LTTableControlCell(style, std::string()) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

} // namespace zd
