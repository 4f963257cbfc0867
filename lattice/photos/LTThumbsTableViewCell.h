// LTThumbsTableViewCell: one row of the thumbnail grid.
//
// The row's object is its first photo; the row shows that photo and the
// ones after it in the same source, one LTThumbView per column, hiding the
// views past the source's last photo. The column count comes from the grid
// (it depends on the screen's width), so rotating reuses the same cells
// with more or fewer thumbnails. A tapped thumbnail goes to the delegate.
#pragma once

#include "lattice/tables/LTTableViewCell.h"

#include <vector>

namespace zd {

class LTPhoto;
class LTThumbView;
class LTThumbsTableViewCell;

class LTThumbsTableViewCellDelegate {
public:
    virtual ~LTThumbsTableViewCellDelegate() = default;
    virtual void thumbsTableViewCellDidSelectPhoto(LTThumbsTableViewCell& cell, const Ref<LTPhoto>& photo) = 0;
};

// Sizes of the grid on a phone and on a tablet.
struct LTThumbMetrics {
    CGFloat thumbSize;
    CGFloat rowHeight;
    CGPoint origin;
    static constexpr CGFloat kGap = 4;
    static LTThumbMetrics current();
    // As many columns as fit the screen's width in the current orientation.
    static int columnCount();
};

class LTThumbsTableViewCell : public LTTableViewCell {
public:
    explicit LTThumbsTableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                                   const std::string& reuseIdentifier = {});

    static CGFloat tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object);

    const Ref<LTPhoto>& photo() const { return photo_; }
    void setPhoto(const Ref<LTPhoto>& photo);
    Ref<Object> object() const override;
    void setObject(const Ref<Object>& object) override;

    CGFloat thumbSize() const { return thumbSize_; }
    void setThumbSize(CGFloat size);
    CGPoint thumbOrigin() const { return thumbOrigin_; }
    void setThumbOrigin(CGPoint origin);
    int columnCount() const { return columnCount_; }
    void setColumnCount(int count);
    const std::vector<Ref<LTThumbView>>& thumbViews() const { return thumbViews_; }
    void setDelegate(const Ref<LTThumbsTableViewCellDelegate>& delegate) { delegate_ = delegate; }

    void suspendLoading(bool suspended);
    void layoutSubviews() override;

private:
    void assignPhotoAtIndex(int index, LTThumbView& view);
    void thumbTouched(Object* sender);

    Ref<LTPhoto> photo_;
    std::vector<Ref<LTThumbView>> thumbViews_;
    CGFloat thumbSize_;
    CGPoint thumbOrigin_;
    int columnCount_ = 0;
    Weak<LTThumbsTableViewCellDelegate> delegate_;
};

} // namespace zd
