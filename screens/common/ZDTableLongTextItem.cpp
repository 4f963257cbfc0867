/*
 * Measures and shows a wrapping caption in a table row. The row's height comes from the item and
 * the table alone, without a cell; setObject fills the label, and layoutSubviews then gives it the
 * frame of the base cell's textLabel. Measuring and drawing have to agree on font and width, or
 * the text would be cut or leave a gap.
 */
#include "screens/common/ZDTableLongTextItem.h"

#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/common/DefaultStyleSheet.h"


namespace zd {

Ref<ZDTableLongTextItem> ZDTableLongTextItem::itemWithCaption(std::string caption) {
    Ref<ZDTableLongTextItem> item = make<ZDTableLongTextItem>();
    item->setCaption(std::move(caption));
    return item;
}

Ref<ZDTableLongTextItem> ZDTableLongTextItem::itemWithCaption(std::string caption, std::string URL) {
    Ref<ZDTableLongTextItem> item = itemWithCaption(std::move(caption));
    item->setURL(std::move(URL));
    return item;
}

ZDTableLongTextItemCell::ZDTableLongTextItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableTextItemCell(style, reuseIdentifier) {
    // This first call makes the label, so it takes its font from the style sheet in force when the
    // cell is built.
    const Ref<UILabel>& label = captionLabel();
    label->setHighlightedTextColor(LTSheet().highlightedTextColor());
    label->setLineBreakMode(UILineBreakMode::WordWrap);
    label->setNumberOfLines(0);
}

CGFloat ZDTableLongTextItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto* item = dynamic_cast<const ZDTableLongTextItem*>(object.get());
    if (!item || item->caption().empty()) return kTableCellVPadding * 2;
    const CGFloat width =
        tableView.bounds().size.width - (kTableCellHPadding * 2 + lt::tableCellMargin(tableView) * 2);
    // The whole lines that fit in the tallest a row grows: a capped row ends on a whole line.
    const CGSize size = sizeWithFontConstrainedToSizeLineBreakMode(item->caption(), LTSheet().font(),
                                                                   CGSizeMake(width, kMaxCaptionHeight),
                                                                   UILineBreakMode::TailTruncation);
    // A caption cut at the 2000-point limit gives at most 2020 with the 20 points of padding.
    return size.height + kTableCellVPadding * 2;
}

const Ref<UILabel>& ZDTableLongTextItemCell::captionLabel() {
    if (!captionLabel_) {
        captionLabel_ = make<UILabel>();
        captionLabel_->setFont(LTSheet().font());
        captionLabel_->setTextColor(LTSheet().textColor());
        captionLabel_->setTextAlignment(UITextAlignment::Left);
        captionLabel_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(captionLabel_);
    }
    return captionLabel_;
}

void ZDTableLongTextItemCell::setObject(const Ref<Object>& object) {
    // Setting the same item again changes nothing, even if its caption or colour was altered in
    // the meantime.
    if (object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto* item = dynamic_cast<const ZDTableLongTextItem*>(object.get());
    if (!item) return;
    if (auto sheet = std::dynamic_pointer_cast<DefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        if (Ref<UIColor> color = sheet->tableCellBackgroundColor()) {
            Ref<UIView> background = make<UIView>();
            background->setBackgroundColor(color);
            setBackgroundView(background);
        }
    const Ref<UILabel>& label = captionLabel();
    // Set for every item, with the sheet's colour as fallback, so that a reused cell does not keep
    // the colour of the item before.
    label->setTextColor(item->captionColor() ? item->captionColor() : LTSheet().textColor());
    label->setText(item->caption());
    label->sizeToFit();
}

void ZDTableLongTextItemCell::layoutSubviews() {
    // The base lays out first because the caption copies the frame textLabel has at that point.
    LTTableTextItemCell::layoutSubviews();
    captionLabel()->setFrame(textLabel()->frame());
}

} // namespace zd
