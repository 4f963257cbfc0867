/*
 * Builds list rows that pair an icon with a one-line caption. The item carries the data; the cell
 * hands its caption and image path to a label and an image view when it is given an object, and
 * places both at layout. Each view is made the first time something asks for it, and layout asks
 * for both, so a row without a caption or picture still gets them.
 */
#include "screens/common/ForumTableItem.h"

#include "lattice/views/LTImageView.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "screens/common/DefaultStyleSheet.h"

namespace zd {

Ref<ForumTableItem> ForumTableItem::itemWithCaption(std::string caption, std::string imageURL, std::string URL) {
    Ref<ForumTableItem> item = make<ForumTableItem>();
    item->setCaption(std::move(caption));
    item->setImageURL(std::move(imageURL));
    item->setURL(std::move(URL));
    return item;
}

// The base gets an empty identifier in place of the caller's, which keeps the cell out of reuse;
// setObject relies on that, as it does not clear what an earlier item left.
ForumTableItemCell::ForumTableItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableTextItemCell(style, std::string()) {}

CGFloat ForumTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>&) { return 50; }

const Ref<UILabel>& ForumTableItemCell::captionLabel() {
    if (!captionLabel_) {
        captionLabel_ = make<UILabel>();
        // Font and colours are read once, when the label is made; a sheet installed later does not
        // restyle it.
        if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet())) {
            captionLabel_->setFont(sheet->tableFont());
            captionLabel_->setTextColor(sheet->textColor());
            captionLabel_->setHighlightedTextColor(sheet->highlightedTextColor());
        }
        captionLabel_->setTextAlignment(UITextAlignment::Left);
        captionLabel_->setLineBreakMode(UILineBreakMode::TailTruncation);
        captionLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(captionLabel_);
    }
    return captionLabel_;
}

const Ref<LTImageView>& ForumTableItemCell::leftImageView() {
    if (!leftImageView_) {
        leftImageView_ = make<LTImageView>();
        contentView()->addSubview(leftImageView_);
    }
    return leftImageView_;
}

void ForumTableItemCell::setObject(const Ref<Object>& object) {
    LTTableTextItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<ForumTableItem>(object);
    if (!item) return;
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            Ref<UIView> background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }
    if (!item->caption().empty()) captionLabel()->setText(item->caption());
    if (!item->imageURL().empty()) leftImageView()->setUrlPath(item->imageURL());
}

void ForumTableItemCell::layoutSubviews() {
    LTTableTextItemCell::layoutSubviews();
    auto item = std::dynamic_pointer_cast<ForumTableItem>(object());
    const bool large = item && item->largeImage();
    const CGFloat width = contentView()->bounds().size.width;
    // The 40-point icon with 5 points above and below fills the 50-point row. The caption starts
    // at 61 and stops 10 short of the right edge: a width of 320 gives 249, ending at 310.
    if (large) {
        leftImageView()->setFrame(CGRectMake(5, 5, 40, 40));
        captionLabel()->setFrame(CGRectMake(61, 10, width - 71, 30));
    } else {
        leftImageView()->setFrame(CGRectMake(10, 15, 24, 24));
        captionLabel()->setFrame(CGRectMake(44, 10, width - 50, 30));
    }
}

} // namespace zd
