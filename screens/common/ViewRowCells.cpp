#include "screens/common/ViewRowCells.h"

namespace zd {

UIWebViewTableItemCell::UIWebViewTableItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableFlushViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

CGFloat UIWebViewTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return 52; }

GenericControlCell::GenericControlCell(UITableViewCellStyle style, const std::string&)
    : LTTableControlCell(style, std::string()) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

} // namespace zd
