/*
 * Picks the cell class for a row by the row object's dynamic type: article rows and the footer
 * button row get their own cells, and an object that is neither falls through to the base class's
 * choice.
 */
#include "screens/news/NewsSectionTableDataSource.h"

#include "lattice/tables/LTTableCellClass.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/news/NewsSectionTableItem.h"

namespace zd {

const LTTableCellClass& NewsSectionTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                               const Ref<Object>& object) {
    if (dynamic_cast<const NewsSectionTableItem*>(object.get())) return LTTableCellClass::of<NewsSectionTableItemCell>();
    if (dynamic_cast<const ButtonTableItem*>(object.get())) return LTTableCellClass::of<ButtonTableItemCell>();
    return LTListDataSource::tableViewCellClassForObject(tableView, object);
}

} // namespace zd
