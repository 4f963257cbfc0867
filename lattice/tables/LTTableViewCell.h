// LTTableViewCell: the base of every cell of the table framework.
//
// A cell shows one row object (an item, a styled text, a view) and knows
// the controller of its table; its class answers a row height before any
// cell exists. The class itself is described by an LTTableCellClass, which
// the data source's lookup hands out (LTTableCellClass.h).
#pragma once

#include "platform/ui/UITableViewCell.h"

namespace zd {

class UIViewController;

class LTTableViewCell : public UITableViewCell {
public:
    explicit LTTableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                             const std::string& reuseIdentifier = {});

    // The default row height, 44.
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    // Nothing here; item cells show their object.
    virtual Ref<Object> object() const { return nullptr; }
    virtual void setObject(const Ref<Object>& object);

    // Not held: the controller owns the table that owns the cell.
    Ref<UIViewController> controller() const { return controller_.lock(); }
    void setController(const Ref<UIViewController>& controller) { controller_ = controller; }

    void prepareForReuse() override;

    // The table the cell is in, found through its superviews; null outside one.
    UITableView* tableView() const;

private:
    Weak<UIViewController> controller_;
};

} // namespace zd
