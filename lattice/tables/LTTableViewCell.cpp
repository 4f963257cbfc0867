/*
 * Gives a table cell its default height, empties it for reuse and finds the table around it by
 * walking up the superviews.
 */
#include "lattice/tables/LTTableViewCell.h"

#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace zd {

LTTableViewCell::LTTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {}

CGFloat LTTableViewCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return 44; }

void LTTableViewCell::setObject(const Ref<Object>&) {}

void LTTableViewCell::prepareForReuse() {
    // setObject is virtual, so a subclass drops its old row here, before the base class resets.
    setObject(nullptr);
    setController(nullptr);
    UITableViewCell::prepareForReuse();
}

UITableView* LTTableViewCell::tableView() const {
    for (UIView* view = superviewPointer(); view; view = view->superviewPointer())
        if (auto* table = dynamic_cast<UITableView*>(view)) return table;
    return nullptr;
}

} // namespace zd
