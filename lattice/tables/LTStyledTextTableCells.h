// The cells that show styled text: LTStyledTextTableCell for a bare
// LTStyledText row object, LTStyledTextTableItemCell for an
// LTTableStyledTextItem with its margin, padding and link.
//
// Both draw through an LTStyledTextLabel, so the links in a row light and
// open through the table, and both measure the row by laying the text out
// at the width the label will give it. The text reaches the row's edges (a
// bare text fills its row; an item's padding is less than a line), so the
// marks of its first and last lines reach out of the row: the table draws
// them over the rows beside it.
#pragma once

#include "lattice/tables/LTTableItemCells.h"

namespace zd {

class LTStyledTextLabel;

class LTStyledTextTableCell : public LTTableViewCell {
public:
    LTStyledTextTableCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                          const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    const Ref<LTStyledTextLabel>& label() const { return label_; }
    Ref<Object> object() const override;
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    bool drawingReachesOutOfRow() override;

private:
    Ref<LTStyledTextLabel> label_;
};

class LTStyledTextTableItemCell : public LTTableLinkedItemCell {
public:
    LTStyledTextTableItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                              const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    const Ref<LTStyledTextLabel>& label() const { return label_; }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    bool drawingReachesOutOfRow() override;

private:
    Ref<LTStyledTextLabel> label_;
};

} // namespace zd
