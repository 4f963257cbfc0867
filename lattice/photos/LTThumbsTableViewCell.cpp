#include "lattice/photos/LTThumbsTableViewCell.h"

#include "lattice/controls/LTThumbView.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/photos/LTPhotoSource.h"

#include <algorithm>
#include <cmath>

namespace zd {

LTThumbMetrics LTThumbMetrics::current() {
    if (LTIsPad()) return {250, 254, CGPointMake(4, 0)};
    return {75, 79, CGPointMake(4, 0)};
}

int LTThumbMetrics::columnCount() {
    const CGFloat width = LTScreenBounds().size.width;
    return std::max(1, static_cast<int>(std::lround((width - 8) / (current().thumbSize + kGap))));
}

LTThumbsTableViewCell::LTThumbsTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableViewCell(style, reuseIdentifier) {
    const LTThumbMetrics metrics = LTThumbMetrics::current();
    thumbSize_ = metrics.thumbSize;
    thumbOrigin_ = metrics.origin;
    setAccessoryType(UITableViewCellAccessoryNone);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

CGFloat LTThumbsTableViewCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) {
    return LTThumbMetrics::current().rowHeight;
}

Ref<Object> LTThumbsTableViewCell::object() const { return photo_; }

void LTThumbsTableViewCell::setObject(const Ref<Object>& object) {
    setPhoto(std::dynamic_pointer_cast<LTPhoto>(object));
}

void LTThumbsTableViewCell::setPhoto(const Ref<LTPhoto>& photo) {
    if (photo == photo_) return;
    photo_ = photo;
    if (!photo_) {
        for (const Ref<LTThumbView>& view : thumbViews_) view->setThumbURL({});
        return;
    }
    for (size_t i = 0; i < thumbViews_.size(); ++i) assignPhotoAtIndex(photo_->index() + static_cast<int>(i), *thumbViews_[i]);
}

void LTThumbsTableViewCell::assignPhotoAtIndex(int index, LTThumbView& view) {
    Ref<LTPhotoSource> source = photo_ ? photo_->photoSource() : nullptr;
    Ref<LTPhoto> photo = source ? source->photoAtIndex(index) : nullptr;
    view.setThumbURL(photo ? photo->URLForVersion(LTPhotoVersionThumbnail) : std::string());
    view.setHidden(!photo);
}

void LTThumbsTableViewCell::setColumnCount(int count) {
    if (count == columnCount_) return;
    if (count < columnCount_) {
        for (const Ref<LTThumbView>& view : thumbViews_) view->removeFromSuperview();
        thumbViews_.clear();
    }
    columnCount_ = count;
    while (static_cast<int>(thumbViews_.size()) < columnCount_) {
        auto view = make<LTThumbView>();
        view->addTarget(UIAction(self<LTThumbsTableViewCell>(), &LTThumbsTableViewCell::thumbTouched),
                        UIControlEventTouchUpInside);
        contentView()->addSubview(view);
        if (photo_) assignPhotoAtIndex(photo_->index() + static_cast<int>(thumbViews_.size()), *view);
        thumbViews_.push_back(view);
    }
    setNeedsLayout();
}

void LTThumbsTableViewCell::thumbTouched(Object* sender) {
    if (!photo_) return;
    auto it = std::find_if(thumbViews_.begin(), thumbViews_.end(),
                           [sender](const Ref<LTThumbView>& view) { return view.get() == sender; });
    if (it == thumbViews_.end()) return;
    Ref<LTPhotoSource> source = photo_->photoSource();
    Ref<LTPhoto> photo = source ? source->photoAtIndex(photo_->index() + static_cast<int>(it - thumbViews_.begin()))
                                : nullptr;
    auto delegate = delegate_.lock();
    if (photo && delegate) delegate->thumbsTableViewCellDidSelectPhoto(*this, photo);
}

void LTThumbsTableViewCell::setThumbSize(CGFloat size) {
    thumbSize_ = size;
    setNeedsLayout();
}

void LTThumbsTableViewCell::setThumbOrigin(CGPoint origin) {
    thumbOrigin_ = origin;
    setNeedsLayout();
}

void LTThumbsTableViewCell::suspendLoading(bool suspended) {
    for (const Ref<LTThumbView>& view : thumbViews_) view->suspendLoadingImages(suspended);
}

void LTThumbsTableViewCell::layoutSubviews() {
    LTTableViewCell::layoutSubviews();
    CGFloat x = thumbOrigin_.x;
    for (const Ref<LTThumbView>& view : thumbViews_) {
        view->setFrame(CGRectMake(x, thumbOrigin_.y, thumbSize_, thumbSize_));
        x += thumbSize_ + LTThumbMetrics::kGap;
    }
}

} // namespace zd
