/*
 * Picks a cell class for each row object by its runtime type, and closes the keyboard when a touch
 * in the table ends. Rows that match neither test fall through to the sectioned base.
 */
#include "screens/account/NotificationTableDataSource.h"

#include "lattice/views/LTTextEditor.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UITextView.h"
#include "screens/account/NotificationSettingsViewController.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ViewRowCells.h"

namespace zd {

const LTTableCellClass& NotificationTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                                 const Ref<Object>& object) {
    // A null row fails each cast below and so reaches the base as well.
    Object* row = object.get();
    if (dynamic_cast<ButtonTableItem*>(row)) return LTTableCellClass::of<ButtonTableItemCell>();
    if (dynamic_cast<UIControl*>(row) || dynamic_cast<UITextView*>(row) || dynamic_cast<LTTextEditor*>(row))
        return LTTableCellClass::of<GenericControlCell>();
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

void NotificationTableDelegate::tableViewTouchesEnded(UITableView& tableView, const UITouchSet& touches,
                                                      UIEvent* event) {
    // The base handles the touch first. With any other controller, or none, the cast gives null
    // and nothing more happens.
    LTTableViewGroupedVarHeightDelegate::tableViewTouchesEnded(tableView, touches, event);
    if (auto screen = std::dynamic_pointer_cast<NotificationSettingsViewController>(controller()))
        screen->resignTextFields();
}

} // namespace zd
