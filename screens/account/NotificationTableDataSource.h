// NotificationTableDataSource: the sectioned rows of the push-account screen
// and the pop-up notice. Button rows get the app's button cell, bare
// controls (fields, switches, text views, editors) the app's control cell;
// every other row is drawn as the base draws it.
//
// NotificationTableDelegate: the push-account screen's table delegate; a
// touch that ends in the table takes the keyboard away from its fields.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableViewDelegate.h"

namespace zd {

class NotificationTableDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

class NotificationTableDelegate : public LTTableViewGroupedVarHeightDelegate {
public:
    using LTTableViewGroupedVarHeightDelegate::LTTableViewGroupedVarHeightDelegate;

    void tableViewTouchesEnded(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;
};

} // namespace zd
