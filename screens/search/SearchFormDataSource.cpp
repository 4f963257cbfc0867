/*
 * Sets a picker row's current text on its cell's label just before the cell appears; for other
 * kinds of row the cast gives null and the cell is left alone.
 */
#include "screens/search/SearchFormDataSource.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/search/SearchDetailTableTextItem.h"

namespace zd {

void SearchFormDataSource::tableViewCellWillAppearAtIndexPath(UITableView& tableView, UITableViewCell& cell,
                                                              NSIndexPath indexPath) {
    auto* row = dynamic_cast<SearchDetailTableTextItem*>(tableViewObjectForRowAtIndexPath(tableView, indexPath).get());
    if (row && cell.textLabel()) cell.textLabel()->setText(row->text());
}

} // namespace zd
