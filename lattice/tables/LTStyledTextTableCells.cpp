/*
 * Puts styled text into table rows through a label that each cell adds to its content view. The
 * static height functions work on the row object alone: they give the text a font, set its width
 * and read back its height, so measuring changes the text itself. setObject then hands that same
 * text to the label, and layoutSubviews gives the label its frame. The item cell also takes
 * padding and room for a link off the width, and shifts the label by the item's margin.
 */
#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/tables/LTStyledTextTableCells.h"

#include "lattice/tables/LTTableItem.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/ui/UITableView.h"

namespace zd {

namespace {

// The disclosure chevron's room in a row with a URL.
constexpr CGFloat kDisclosureWidth = 23;

Ref<LTStyledTextLabel> makeLabel(UIView& contentView) {
    auto label = make<LTStyledTextLabel>();
    label->setContentMode(UIViewContentModeLeft);
    contentView.addSubview(label);
    return label;
}

// The font has to be in place before the height is read, since the height depends on it. A text
// with its own font keeps it; otherwise the sheet's font stays on the text afterwards.
void giveFont(LTStyledText& text) {
    if (!text.font()) text.setFont(LTSheet().font());
}

} // namespace

LTStyledTextTableCell::LTStyledTextTableCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableViewCell(style, reuseIdentifier) {
    label_ = makeLabel(*contentView());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

CGFloat LTStyledTextTableCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto text = cast<LTStyledText>(object);
    if (!text) return 0;
    giveFont(*text);
    text->setWidth(tableView.bounds().size.width - lt::tableCellMargin(tableView) * 2);
    return text->height();
}

Ref<Object> LTStyledTextTableCell::object() const { return label_->text(); }

void LTStyledTextTableCell::setObject(const Ref<Object>& object) {
    auto text = cast<LTStyledText>(object);
    if (text != label_->text()) label_->setText(std::move(text));
}

void LTStyledTextTableCell::layoutSubviews() {
    LTTableViewCell::layoutSubviews();
    label_->setFrame(contentView()->bounds());
}

// Also runs when the cell is taken out of its superview; the pointer is then null and the label
// keeps the colour it had.
void LTStyledTextTableCell::didMoveToSuperview() {
    LTTableViewCell::didMoveToSuperview();
    if (superviewPointer()) label_->setBackgroundColor(backgroundColor());
}

bool LTStyledTextTableCell::drawingReachesOutOfRow() { return label_->text() != nullptr; }

LTStyledTextTableItemCell::LTStyledTextTableItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableLinkedItemCell(style, reuseIdentifier) {
    label_ = makeLabel(*contentView());
}

CGFloat LTStyledTextTableItemCell::tableViewRowHeightForObject(UITableView& tableView, const Ref<Object>& object) {
    auto item = cast<LTTableStyledTextItem>(object);
    if (!item || !item->text()) return 0;
    giveFont(*item->text());
    UIEdgeInsets padding = item->padding();
    // In a table 320 wide with a cell margin of 10 and padding of 6 left and right, a linked item
    // gets 320 - (20 + 12 + 23) = 265, and one without a URL gets 288.
    CGFloat width = tableView.bounds().size.width -
                    (lt::tableCellMargin(tableView) * 2 + padding.left + padding.right +
                     (item->URL().empty() ? 0 : kDisclosureWidth));
    item->text()->setWidth(width);
    return item->text()->height() + padding.top + padding.bottom;
}

void LTStyledTextTableItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    auto item = cast<LTTableStyledTextItem>(object);
    label_->setText(item ? item->text() : nullptr);
    label_->setContentInset(item ? item->padding() : UIEdgeInsets{});
    setNeedsLayout();
}

void LTStyledTextTableItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    auto item = cast<LTTableStyledTextItem>(object());
    UIEdgeInsets margin = item ? item->margin() : UIEdgeInsets{};
    label_->setFrame(CGRectOffset(contentView()->bounds(), margin.left, margin.top));
}

void LTStyledTextTableItemCell::didMoveToSuperview() {
    LTTableLinkedItemCell::didMoveToSuperview();
    if (superviewPointer()) label_->setBackgroundColor(backgroundColor());
}

bool LTStyledTextTableItemCell::drawingReachesOutOfRow() { return label_->text() != nullptr; }

} // namespace zd
