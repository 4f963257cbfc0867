// LTTableMessageItemCell: a row of a message list.
//
// An avatar on the left, a title with the timestamp at its right end, the
// caption below and two lines of body. The row is always 90 points high so
// that a list of messages scrolls evenly; the timestamp hides while the row
// asks to confirm a delete, where the delete button covers that corner.
#pragma once

#include "lattice/tables/LTTableItemCells.h"

namespace zd {

class LTTableMessageItemCell : public LTTableLinkedItemCell {
public:
    LTTableMessageItemCell(UITableViewCellStyle style = UITableViewCellStyleValue2,
                           const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    const Ref<UILabel>& captionLabel() { return textLabel(); }
    // Made on first use.
    const Ref<UILabel>& titleLabel();
    const Ref<UILabel>& timestampLabel();
    const Ref<LTImageView>& imageView2();

    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    void didMoveToSuperview() override;

private:
    Ref<UILabel> titleLabel_, timestampLabel_;
    Ref<LTImageView> imageView2_;
};

} // namespace zd
