/*
 * Shows a bundled picture as a table row that is as high as the picture. The item holds only names
 * and looks the picture up on each image() call; the cell asks for it once to give the row height
 * and again when an object is bound, and layout then spans the image view across the row. A
 * missing picture travels through as null and gives a height of 0.
 */
#include "screens/forum/ImageItem.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

Ref<ImageItem> ImageItem::itemWithImage(std::string imageURL, std::string linkURL) {
    auto item = make<ImageItem>();
    item->setImageURL(std::move(imageURL));
    item->setLinkURL(std::move(linkURL));
    return item;
}

Ref<UIImage> ImageItem::image() const {
    if (imageURL_.empty()) return nullptr;
    if (Ref<UIImage> plain = UIImage::imageNamed(imageURL_)) return plain;
    // Device and orientation are read at call time, so the same item can yield another picture
    // after a rotation.
    const std::string variant = imageURL_ + "-" + (LTIsPad() ? "ipad" : "iphone") + "-" +
                                (UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()) ? "landscape" : "portrait") +
                                ".png";
    return UIImage::imageNamed(variant);
}

ImageItemCell::ImageItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(style, reuseIdentifier) {
    imageView2_ = make<UIImageView>();
    // The view is as wide as the row; centring keeps the picture at its own size inside it instead
    // of stretching it.
    imageView2_->setContentMode(UIViewContentModeCenter);
    contentView()->addSubview(imageView2_);
}

CGFloat ImageItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    // An object of another type counts as having no picture, so its row collapses to 0.
    auto* item = dynamic_cast<const ImageItem*>(object.get());
    Ref<UIImage> image = item ? item->image() : nullptr;
    return image ? image->size().height : 0;
}

void ImageItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    auto* item = dynamic_cast<const ImageItem*>(object.get());
    imageView2_->setImage(item ? item->image() : nullptr);
}

void ImageItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        setBackgroundColor(sheet->tableCellBackgroundColor());
    const Ref<UIImage>& image = imageView2_->image();
    imageView2_->setFrame(CGRectMake(0, 0, ThreadSummaryTableItemCell::rowWidth(), image ? image->size().height : 0));
}

} // namespace zd
