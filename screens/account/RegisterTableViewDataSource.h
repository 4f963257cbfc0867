// The registration form's rows: RegisterTableViewDataSource draws text
// items (the rules link) with RegisterTableViewRulesCell, control items
// (the agreement) with RegisterTableViewControlCell and everything else as
// its base does; RegisterTableViewDelegate handles row taps.
#pragma once

#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/tables/LTTableControlCell.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableViewDelegate.h"

namespace zd {

class RegisterTableViewDataSource : public LTSectionedDataSource {
public:
    using LTSectionedDataSource::LTSectionedDataSource;

    const LTTableCellClass& tableViewCellClassForObject(UITableView& tableView, const Ref<Object>& object) override;
};

// The rules link: the item's text in light grey, left-aligned in the style
// sheet's font, with a disclosure indicator.
class RegisterTableViewRulesCell : public LTTableTextItemCell {
public:
    using LTTableTextItemCell::LTTableTextItemCell;

    void setObject(const Ref<Object>& object) override;
};

// A control row whose caption is in the style sheet's font, as the fields
// and the rules link are: the platform's larger caption would crowd its
// switch.
class RegisterTableViewControlCell : public LTTableControlCell {
public:
    using LTTableControlCell::LTTableControlCell;

    void setObject(const Ref<Object>& object) override;
};

// A tap deselects a button row and sends a text row's action to its
// delegate, then tells the screen.
class RegisterTableViewDelegate : public LTTableViewGroupedVarHeightDelegate {
public:
    using LTTableViewGroupedVarHeightDelegate::LTTableViewGroupedVarHeightDelegate;

    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};

} // namespace zd
