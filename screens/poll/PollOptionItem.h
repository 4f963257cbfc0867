// PollOptionItem: one option row of the poll screen, and its cell.
//
// The row's text is the option's label with its votes and share; it
// remembers whether the option is ticked, the colour of its slice in the
// results chart (black without a chart) and the forum's id of the option,
// when the forum gave one. The cell shows the tick as a check mark and the
// label in bold, in the slice's colour.
#pragma once

#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "platform/foundation/Value.h"

namespace zd {

class PollOptionItem : public LTTableLongTextItem {
public:
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    float red() const { return red_; }
    float green() const { return green_; }
    float blue() const { return blue_; }
    void setColor(float red, float green, float blue) {
        red_ = red;
        green_ = green;
        blue_ = blue;
    }
    // The reply's "optionid"; null when the forum sent none.
    const Value& optionID() const { return optionID_; }
    void setOptionID(Value optionID) { optionID_ = std::move(optionID); }

private:
    bool selected_ = false;
    float red_ = 0, green_ = 0, blue_ = 0;
    Value optionID_;
};

class PollOptionItemCell : public LTTableTextItemCell {
public:
    using LTTableTextItemCell::LTTableTextItemCell;

    // Rows are measured in the bold 17-point font they are drawn in.
    static Ref<UIFont> textFontForItem(const LTTableItem& item);
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    // Given its current item again it changes nothing.
    void setObject(const Ref<Object>& object) override;
};

} // namespace zd
