// LTTableImageItemCell: a text beside an image loaded from a URL.
//
// The image sits on the left, or on the right for a right-image item,
// where the text is centred in the small font. The row is as high as the
// larger of the text and the image, whose size comes from the item's image
// style, else the cached or default image, else a 50-point placeholder.
#pragma once

#include "lattice/tables/LTTableItemCells.h"

namespace zd {

class LTTableImageItemCell : public LTTableTextItemCell {
public:
    LTTableImageItemCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                         const std::string& reuseIdentifier = {});
    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    const Ref<LTImageView>& imageView2() const { return imageView2_; }
    void setObject(const Ref<Object>& object) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;

private:
    Ref<LTImageView> imageView2_;
};

} // namespace zd
