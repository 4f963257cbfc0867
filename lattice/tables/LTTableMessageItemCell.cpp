/*
 * Fills, lays out and empties a message row. setObject copies the fields an item has into the
 * labels, layoutSubviews places whatever text it finds there, and prepareForReuse blanks the row
 * for its next item. These steps depend on one another: setObject skips fields the item lacks, so
 * it counts on prepareForReuse having emptied them. The title, timestamp and picture are made on
 * demand, and the mere existence of the picture tells the layout to indent the text.
 */
#include "lattice/tables/LTTableMessageItemCell.h"

#include "lattice/core/LTDateAdditions.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTImageView.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"

namespace zd {

namespace {
// Takes in the 6 point top margin, so the title, caption and two body lines may add up to 84
// points before text runs past the row.
constexpr CGFloat kMessageRowHeight = 90;
constexpr CGFloat kImageSize = 34;
constexpr CGFloat kTimestampGap = 12;
} // namespace

// The style argument is ignored: the base is given Value2 whatever the caller passes, and its two
// labels serve as caption and body.
LTTableMessageItemCell::LTTableMessageItemCell(UITableViewCellStyle, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(UITableViewCellStyleValue2, reuseIdentifier) {
    auto& sheet = LTSheet();
    const Ref<UILabel>& caption = textLabel();
    caption->setFont(sheet.font());
    caption->setTextColor(sheet.textColor());
    caption->setHighlightedTextColor(sheet.highlightedTextColor());
    caption->setTextAlignment(UITextAlignment::Left);
    caption->setLineBreakMode(UILineBreakMode::TailTruncation);
    caption->setAdjustsFontSizeToFitWidth(true);
    caption->setContentMode(UIViewContentModeLeft);
    const Ref<UILabel>& body = detailTextLabel();
    body->setFont(sheet.font());
    body->setTextColor(sheet.tableSubTextColor());
    body->setHighlightedTextColor(sheet.highlightedTextColor());
    body->setTextAlignment(UITextAlignment::Left);
    body->setLineBreakMode(UILineBreakMode::TailTruncation);
    // Keep this equal to the count layoutSubviews multiplies the body height by, or lines get cut
    // off or leave a gap.
    body->setNumberOfLines(kTableMessageTextLineCount);
    body->setContentMode(UIViewContentModeLeft);
}

CGFloat LTTableMessageItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) {
    return kMessageRowHeight;
}

// The first call also adds the label to the content view. layoutSubviews calls this, so the label
// exists after a layout even when the message has no title.
const Ref<UILabel>& LTTableMessageItemCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = make<UILabel>();
        titleLabel_->setTextColor(UIColor::blackColor());
        titleLabel_->setHighlightedTextColor(UIColor::whiteColor());
        titleLabel_->setFont(LTSheet().tableFont());
        titleLabel_->setContentMode(UIViewContentModeLeft);
        contentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

const Ref<UILabel>& LTTableMessageItemCell::timestampLabel() {
    if (!timestampLabel_) {
        auto& sheet = LTSheet();
        timestampLabel_ = make<UILabel>();
        timestampLabel_->setFont(sheet.tableTimestampFont());
        timestampLabel_->setTextColor(sheet.timestampTextColor());
        timestampLabel_->setHighlightedTextColor(UIColor::whiteColor());
        timestampLabel_->setContentMode(UIViewContentModeLeft);
        contentView()->addSubview(timestampLabel_);
    }
    return timestampLabel_;
}

// Calling this creates the picture and so shifts the text. Code that only asks whether there is
// one tests imageView2_ instead.
const Ref<LTImageView>& LTTableMessageItemCell::imageView2() {
    if (!imageView2_) {
        imageView2_ = make<LTImageView>();
        contentView()->addSubview(imageView2_);
    }
    return imageView2_;
}

// Works downwards with a running top: a title or caption with text pushes the next field down, an
// empty one takes no room. With line heights of 20 and 18, the title sits at 6, the caption at 26
// and the body at 44; without a caption the body moves up to 26.
void LTTableMessageItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    CGFloat left = kTableCellHPadding;
    if (imageView2_) {
        imageView2_->setFrame(CGRectMake(kTableCellSmallMargin, kTableCellSmallMargin, kImageSize, kImageSize));
        // Margin, picture, margin: 6 * 2 + 34 = 46, against 10 without a picture.
        left = kTableCellSmallMargin * 2 + kImageSize;
    }
    CGFloat width = contentView()->bounds().size.width - left;
    CGFloat top = kTableCellSmallMargin;

    const Ref<UILabel>& title = titleLabel();
    if (!title->text().empty()) {
        title->setFrame(CGRectMake(left, top, width, ltLineHeight(*title->font())));
        top += title->frame().size.height;
    } else {
        title->setFrame(CGRectZero);
    }
    const Ref<UILabel>& caption = textLabel();
    if (!caption->text().empty()) {
        caption->setFrame(CGRectMake(left, top, width, ltLineHeight(*caption->font())));
        top += caption->frame().size.height;
    } else {
        caption->setFrame(CGRectZero);
    }
    const Ref<UILabel>& body = detailTextLabel();
    if (!body->text().empty()) {
        body->setFrame(CGRectMake(left, top, width, ltLineHeight(*body->font()) * kTableMessageTextLineCount));
    } else {
        body->setFrame(CGRectZero);
    }

    const Ref<UILabel>& timestamp = timestampLabel();
    if (!timestamp->text().empty()) {
        timestamp->setAlpha(showingDeleteConfirmation() ? 0 : 1);
        // Measured before placing, since both its own x and the title's width follow from its
        // width.
        timestamp->sizeToFit();
        CGSize size = timestamp->frame().size;
        timestamp->setFrame(CGRectMake(contentView()->bounds().size.width - (size.width + kTableCellSmallMargin),
                                       title->frame().origin.y, size.width, size.height));
        CGRect frame = title->frame();
        // In a row 320 wide with a 40 wide timestamp, the timestamp starts at 320 - 46 = 274 and
        // the title now ends at 320 - 52 = 268, 6 points short of it.
        frame.size.width -= size.width + kTimestampGap;
        title->setFrame(frame);
    } else {
        timestamp->setFrame(CGRectZero);
    }
}

void LTTableMessageItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    // The base class has handled the object by now; one that is not a message item leaves the
    // labels as they were.
    auto* item = dynamic_cast<const LTTableMessageItem*>(object.get());
    if (!item) return;
    if (!item->title().empty()) titleLabel()->setText(item->title());
    if (!item->caption().empty()) textLabel()->setText(item->caption());
    if (!item->text().empty()) detailTextLabel()->setText(item->text());
    if (item->timestamp()) timestampLabel()->setText(formatShortTime(*item->timestamp()));
    if (!item->imageURL().empty()) imageView2()->setUrlPath(item->imageURL());
}

void LTTableMessageItemCell::prepareForReuse() {
    LTTableLinkedItemCell::prepareForReuse();
    // The next message shows only what it has: a field it lacks keeps no
    // text of this one, and without a picture the text starts at the edge.
    if (imageView2_) {
        imageView2_->unsetImage();
        imageView2_->removeFromSuperview();
        // Dropping the pointer matters as much as removing the view: layoutSubviews tests it, and
        // a leftover one would keep the 46 point indent.
        imageView2_.reset();
    }
    // Tests the member because titleLabel() would create a label just to blank it.
    if (titleLabel_) titleLabel_->setText({});
    textLabel()->setText({});
    detailTextLabel()->setText({});
    if (timestampLabel_) timestampLabel_->setText({});
}

void LTTableMessageItemCell::didMoveToSuperview() {
    LTTableLinkedItemCell::didMoveToSuperview();
    // This also runs when the row leaves its parent, and then there is nothing to colour.
    if (!superview()) return;
    const Ref<UIColor>& background = backgroundColor();
    if (imageView2_) imageView2_->setBackgroundColor(background);
    titleLabel()->setBackgroundColor(background);
    timestampLabel()->setBackgroundColor(background);
}

} // namespace zd
