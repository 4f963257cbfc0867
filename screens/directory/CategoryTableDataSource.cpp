/*
 * Picks the cell class for a row from the row's dynamic type, leaving unknown types to the base
 * class.
 */
#include "screens/directory/CategoryTableDataSource.h"

#include "lattice/tables/LTTableCellClass.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/directory/CategoryTableItem.h"

namespace zd {

// CategoryTableItem is itself a text item, so it is tested before the framework's choice. A null
// object fails both casts and goes to the base.
const LTTableCellClass& CategoryTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                            const Ref<Object>& object) {
    if (std::dynamic_pointer_cast<CategoryTableItem>(object)) return LTTableCellClass::of<CategoryTableItemCell>();
    if (std::dynamic_pointer_cast<ButtonTableItem>(object)) return LTTableCellClass::of<ButtonTableItemCell>();
    return LTListDataSource::tableViewCellClassForObject(tableView, object);
}

} // namespace zd
