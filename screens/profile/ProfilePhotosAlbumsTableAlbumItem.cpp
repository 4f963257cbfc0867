/*
 * Picks an album row's cover and draws the row. The cell makes each of its views on first use,
 * through accessors that also add it to the content view; setObject fills them from the item and
 * layoutSubviews places them, and either may be the first to create them. The contents are filled
 * in only when a different item arrives, whereas the frames are set again on every layout pass.
 */
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"

#include "lattice/controls/LTThumbView.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTStyleSheet.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "screens/common/DefaultStyleSheet.h"
#include "screens/profile/ProfileAddresses.h"

#include <algorithm>
#include <cmath>

namespace zd {

std::string ProfilePhotosAlbumsTableAlbumItem::coverToShow() const {
    // An unset address and a refused one both come out empty, so one test covers them.
    std::string shown = coverURL_ ? webAddressOrEmpty(*coverURL_) : std::string();
    return shown.empty() ? NoCover : shown;
}

ProfilePhotosAlbumsTableAlbumItemCell::ProfilePhotosAlbumsTableAlbumItemCell(UITableViewCellStyle style,
                                                                             const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

CGFloat ProfilePhotosAlbumsTableAlbumItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) {
    return RowHeight;
}

const Ref<LTThumbView>& ProfilePhotosAlbumsTableAlbumItemCell::cover() {
    if (!cover_) {
        cover_ = make<LTThumbView>();
        cover_->setBackgroundColor(UIColor::clearColor());
        cover_->setContentMode(UIViewContentModeScaleAspectFit);
        cover_->setThumbURL(ProfilePhotosAlbumsTableAlbumItem::NoCover);
        contentView()->addSubview(cover_);
    }
    return cover_;
}

const Ref<UILabel>& ProfilePhotosAlbumsTableAlbumItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = make<UILabel>();
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(16));
        titleLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

const Ref<UILabel>& ProfilePhotosAlbumsTableAlbumItemCell::descriptionLabel() {
    if (!descriptionLabel_) {
        descriptionLabel_ = make<UILabel>();
        descriptionLabel_->setFont(UIFont::systemFontOfSize(13));
        descriptionLabel_->setTextColor(UIColor::darkGrayColor());
        descriptionLabel_->setBackgroundColor(UIColor::clearColor());
        descriptionLabel_->setNumberOfLines(0);
        descriptionLabel_->setLineBreakMode(UILineBreakMode::WordWrap);
        contentView()->addSubview(descriptionLabel_);
    }
    return descriptionLabel_;
}

const Ref<UIView>& ProfilePhotosAlbumsTableAlbumItemCell::footerBar() {
    if (!footerBar_) {
        footerBar_ = make<UIView>();
        footerBar_->setBackgroundColor(UIColor::lightGrayColor());
        contentView()->addSubview(footerBar_);
    }
    return footerBar_;
}

const Ref<UILabel>& ProfilePhotosAlbumsTableAlbumItemCell::photoCountLabel() {
    if (!photoCountLabel_) {
        // The strip has to be in the content view before this label: a later subview is drawn over
        // an earlier one, and the strip has a solid colour.
        footerBar();
        photoCountLabel_ = make<UILabel>();
        photoCountLabel_->setFont(UIFont::systemFontOfSize(12));
        photoCountLabel_->setBackgroundColor(UIColor::clearColor());
        photoCountLabel_->setTextAlignment(UITextAlignment::Right);
        contentView()->addSubview(photoCountLabel_);
    }
    return photoCountLabel_;
}

const Ref<UILabel>& ProfilePhotosAlbumsTableAlbumItemCell::updateDateLabel() {
    if (!updateDateLabel_) {
        // As for the count label, the strip goes in first to stay beneath.
        footerBar();
        updateDateLabel_ = make<UILabel>();
        updateDateLabel_->setFont(UIFont::systemFontOfSize(12));
        updateDateLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(updateDateLabel_);
    }
    return updateDateLabel_;
}

void ProfilePhotosAlbumsTableAlbumItemCell::setObject(const Ref<Object>& object) {
    // Compared before the base class stores the new object, after which the two would be equal.
    const bool changed = object != this->object();
    LTTableTextItemCell::setObject(object);
    setAccessoryType(UITableViewCellAccessoryNone);
    auto item = std::dynamic_pointer_cast<ProfilePhotosAlbumsTableAlbumItem>(object);
    // The same item set again leaves the views as they are, so a change made inside an item shows
    // only once another item object is set. Null or an object of another type is not drawn here
    // either.
    if (!changed || !item) return;
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            auto background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }
    // This cell has its own title label, so the inherited one is blanked.
    textLabel()->setText("");
    cover()->setThumbURL(item->coverToShow());
    titleLabel()->setText(item->title().value_or(""));
    descriptionLabel()->setText(item->description().value_or(""));
    // A missing count leaves the label blank instead of showing empty brackets; "12" is shown as
    // "[12]".
    photoCountLabel()->setText(item->photoCount() ? "[" + *item->photoCount() + "]" : std::string());
    updateDateLabel()->setText(item->updateDate().value_or(""));
}

void ProfilePhotosAlbumsTableAlbumItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    // Taken from the screen, not the cell. On a screen 320 wide the title and description get 250
    // points from x = 60, which leaves 10 free at the right.
    const CGFloat width = LTScreenBounds().size.width;
    cover()->setFrame(CGRectMake(5, 25, 50, 50));
    titleLabel()->setFrame(CGRectMake(60, 25, width - 70, 20));
    descriptionLabel()->setFrame(CGRectMake(60, 50, width - 70, 20));
    footerBar()->setFrame(CGRectMake(0, 0, width, 20));
    // The whole count: one longer than its usual box widens it to the left,
    // into the strip's room between it and the date.
    const CGFloat countWidth =
        std::max<CGFloat>(50, std::ceil(sizeWithFont(photoCountLabel()->text(), photoCountLabel()->font()).width));
    // At width 320, text 30 wide keeps the box of 50 at x = 260; text 83.2 wide is rounded up to
    // 84 and starts at x = 226. The right edge stays at 310 in both cases, and the date's box ends
    // at 125.
    photoCountLabel()->setFrame(CGRectMake(width - 10 - countWidth, 0, countWidth, 20));
    updateDateLabel()->setFrame(CGRectMake(5, 0, 120, 20));
    // The strip's labels lie over the strip.
    contentView()->bringSubviewToFront(photoCountLabel());
    contentView()->bringSubviewToFront(updateDateLabel());
}

} // namespace zd
