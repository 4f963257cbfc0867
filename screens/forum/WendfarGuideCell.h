// WendfarGuideCell: a thread row of the branded client forum's guide and
// offers lists drawn as a large picture card: the picture on the left, the
// bold title (regular and larger once read), the date at the bottom right.
#pragma once

#include "lattice/tables/LTTableItemCells.h"

namespace zd {

class LTImageView;
class UILabel;

class WendfarGuideCell : public LTTableTextItemCell {
public:
    static constexpr CGFloat kRowHeight = 105;
    static constexpr CGFloat kTabletExtraHeight = 10;

    WendfarGuideCell(UITableViewCellStyle style = UITableViewCellStyleDefault, const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;

    // Each made on first use and added to the content view.
    const Ref<UILabel>& threadTitleLabel();
    const Ref<UILabel>& threadDateLabel();
    const Ref<LTImageView>& threadImage();

private:
    Ref<UILabel> threadTitleLabel_, threadDateLabel_;
    Ref<LTImageView> threadImage_;
};

} // namespace zd
