// LTTableControlCell and LTTableFlushViewCell: rows that host a view.
//
// The control cell puts a caption on the left and a form control (a
// field, a switch, a text view or editor) beside it, 8 points in from
// either edge; text views and editors fill the row, a switch keeps its own
// width at the right.
// The flush view cell lets any view fill the row. Both take either the
// bare view or an item carrying it as their row object.
#pragma once

#include "lattice/tables/LTTableViewCell.h"

namespace zd {

class LTTableControlItem;
class LTTableViewItem;
class UIView;

class LTTableControlCell : public LTTableViewCell {
public:
    LTTableControlCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    // Text views and editors take the whole row.
    static bool shouldSizeControlToFit(const UIView& control);
    // A switch keeps its own width.
    static bool shouldConsiderControlIntrinsicSize(const UIView& control);

    const Ref<LTTableControlItem>& item() const { return item_; }
    const Ref<UIView>& control() const { return control_; }
    // The item if there is one, else the control.
    Ref<Object> object() const override;
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

private:
    Ref<LTTableControlItem> item_;
    Ref<UIView> control_;
};

class LTTableFlushViewCell : public LTTableViewCell {
public:
    LTTableFlushViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    const Ref<LTTableViewItem>& item() const { return item_; }
    const Ref<UIView>& view() const { return view_; }
    Ref<Object> object() const override;
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

private:
    Ref<LTTableViewItem> item_;
    Ref<UIView> view_;
};

} // namespace zd
