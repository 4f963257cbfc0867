/*
 * Measures, fills and lays out rows that pair text with a picture. The static row height works
 * from the item alone, before any cell is involved, while layoutSubviews works from what the image
 * view holds at that moment. setObject hands the item's picture settings to the image view and
 * then adjusts the label that the base class has already filled. Both sizing paths let a non-zero
 * size in the item's image style override the picture's own size, except in the layout of
 * right-image rows.
 */
#include "lattice/tables/LTTableImageItemCell.h"

#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zd {

namespace {
constexpr CGFloat kImageGap = 12;
constexpr CGFloat kPlaceholderWidth = 62, kPlaceholderHeight = 50;
constexpr CGFloat kIconSize = 50;

// Looks only in the cache, so measuring a row starts no load here. The result is null when there
// is neither a cached nor a default image.
Ref<UIImage> imageForMeasuring(const LTTableImageItem& item) {
    if (!item.imageURL().empty()) {
        if (auto cached = LTURLCache::sharedCache()->imageForURL(item.imageURL())) return cached;
    }
    return item.defaultImage();
}

Ref<LTImageStyle> imageStyleOf(const LTTableImageItem& item) {
    return item.imageStyle() ? item.imageStyle()->firstStyleOfClass<LTImageStyle>() : nullptr;
}
} // namespace

LTTableImageItemCell::LTTableImageItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier), imageView2_(make<LTImageView>()) {
    contentView()->addSubview(imageView2_);
}

// With a style size of 60 by 40, a table 320 wide and no cell margin, the image takes 60 + 12 =
// 72, the text is measured at 320 - 92 = 228, and a 20-point text gives max(20, 40) + 20 = 60.
CGFloat LTTableImageItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = dynamic_cast<const LTTableImageItem*>(object.get());
    if (!item) return LTTableTextItemCell::tableViewRowHeightForObject(tableView, object);
    CGSize image = CGSizeZero;
    auto style = imageStyleOf(*item);
    if (style && (style->size().width != 0 || style->size().height != 0)) {
        image = CGSizeMake(style->size().width + kImageGap, style->size().height);
    } else if (auto picture = imageForMeasuring(*item)) {
        image = CGSizeMake(picture->size().width + kImageGap, picture->size().height);
    } else if (!item->imageURL().empty()) {
        // The width of 62 already holds the 12-point gap beside a 50-point icon, as the two
        // branches above add it to theirs.
        image = CGSizeMake(kPlaceholderWidth, kPlaceholderHeight);
    }
    CGFloat width = tableView.bounds().size.width - (image.width + 20 + lt::tableCellMargin(tableView) * 2);
    CGFloat text = item->text().empty()
                       ? 0
                       : sizeWithFontConstrainedToSizeLineBreakMode(
                             item->text(), LTSheet().tableSmallFont(),
                             CGSizeMake(width, std::numeric_limits<CGFloat>::max()), UILineBreakMode::TailTruncation)
                             .height;
    return std::max(text, image.height) + 20;
}

void LTTableImageItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    auto* item = dynamic_cast<const LTTableImageItem*>(object().get());
    CGRect content = contentView()->bounds();
    CGFloat cellHeight = bounds().size.height;
    const Ref<UILabel>& label = textLabel();
    // With no URL the text takes the whole padded area, and the zero frame clears the place a
    // former row's image had.
    if (!item || imageView2_->urlPath().empty()) {
        label->setFrame(CGRectInset(content, kTableCellHPadding, kTableCellVPadding));
        imageView2_->setFrame(CGRectZero);
        return;
    }
    CGFloat iconWidth = 0, iconHeight = 0;
    if (const Ref<UIImage>& image = imageView2_->image()) {
        iconWidth = image->size().width;
        iconHeight = image->size().height;
    } else {
        // Until an image is there, a 50-point square keeps its place.
        iconWidth = iconHeight = kIconSize;
    }
    if (dynamic_cast<const LTTableRightImageItem*>(item)) {
        label->setFrame(CGRectMake(kTableCellHPadding, kTableCellVPadding,
                                   content.size.width - (20 + iconWidth + kImageGap),
                                   content.size.height - kTableCellVPadding * 2));
        imageView2_->setFrame(CGRectMake(CGRectGetMaxX(label->frame()) + kImageGap,
                                         std::floor(cellHeight / 2 - iconHeight / 2), iconWidth, iconHeight));
        return;
    }
    if (auto style = imageStyleOf(*item)) {
        imageView2_->setContentMode(static_cast<UIViewContentMode>(style->contentMode()));
        imageView2_->setClipsToBounds(true);
        imageView2_->setBackgroundColor(UIColor::clearColor());
        // Each dimension is overridden on its own: a style of 80 by 0 makes a 50 by 50 image 80
        // wide and leaves it 50 high.
        if (style->size().width != 0) iconWidth = style->size().width;
        if (style->size().height != 0) iconHeight = style->size().height;
    }
    imageView2_->setFrame(
        CGRectMake(kTableCellHPadding, std::floor(cellHeight / 2 - iconHeight / 2), iconWidth, iconHeight));
    // For a 50-point icon in a content width of 320, the label starts at 72 and is 238 wide, which
    // ends it at 310.
    label->setFrame(CGRectMake(22 + iconWidth, kTableCellVPadding, content.size.width - (32 + iconWidth),
                               content.size.height - kTableCellVPadding * 2));
}

void LTTableImageItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    // The base must run before the lines below, since it sets the label's font and alignment
    // itself and would undo them.
    LTTableTextItemCell::setObject(object);
    auto* item = dynamic_cast<const LTTableImageItem*>(object.get());
    if (!item) return;
    imageView2_->setStyle(item->imageStyle());
    imageView2_->setDefaultImage(item->defaultImage());
    imageView2_->setUrlPath(item->imageURL());
    auto& sheet = LTSheet();
    if (dynamic_cast<const LTTableRightImageItem*>(item)) {
        textLabel()->setFont(sheet.tableSmallFont());
        textLabel()->setTextAlignment(UITextAlignment::Center);
        setAccessoryType(UITableViewCellAccessoryNone);
    } else {
        textLabel()->setFont(sheet.tableFont());
        textLabel()->setTextAlignment(UITextAlignment::Left);
    }
}

void LTTableImageItemCell::didMoveToSuperview() {
    LTTableTextItemCell::didMoveToSuperview();
    // This is also called on removal, when superview() is null; the colour is taken only on being
    // attached.
    if (superview()) imageView2_->setBackgroundColor(backgroundColor());
}

} // namespace zd
