/*
 * Turns an action and a title into a row's item, and that item into visible controls in two
 * passes. setObject fills and unhides a control for each text the item holds, then asks for a
 * layout; layoutSubviews places the same controls from the row's width. Both passes test the same
 * optionals, so a control is placed on the same condition that showed it. The row height is worked
 * out from the item alone and has to leave room for the fixed offsets in layoutSubviews.
 */
#include "screens/common/ButtonTableItem.h"

#include "lattice/controls/LTButton.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"

#include <cmath>

namespace zd {

namespace {

// Takes the setter as a member pointer so that the three factories differ only in the slot they
// fill. The other two slots stay empty, and the caller can fill them on the returned item.
Ref<ButtonTableItem> itemWith(void (ButtonTableItem::*set)(UIAction, std::string), UIAction action, std::string text) {
    Ref<ButtonTableItem> item = make<ButtonTableItem>();
    ((*item).*set)(std::move(action), std::move(text));
    return item;
}

// A cast of a missing or unrelated global sheet gives null, and the colour is then plain blue. The
// cell asks once, in its constructor, so a sheet installed later does not recolour its caption.
Ref<UIColor> linkColor() {
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        return sheet->linkTextColor();
    return UIColor::blueColor();
}

} // namespace

Ref<ButtonTableItem> ButtonTableItem::itemCenterButtonText(UIAction action, std::string text) {
    return itemWith(&ButtonTableItem::setCenterButtonText, std::move(action), std::move(text));
}
Ref<ButtonTableItem> ButtonTableItem::itemLeftButtonText(UIAction action, std::string text) {
    return itemWith(&ButtonTableItem::setLeftButtonText, std::move(action), std::move(text));
}
Ref<ButtonTableItem> ButtonTableItem::itemRightButtonText(UIAction action, std::string text) {
    return itemWith(&ButtonTableItem::setRightButtonText, std::move(action), std::move(text));
}

// The text decides whether the button exists: even an empty string counts as a title. A second
// call replaces both the action and the text.
void ButtonTableItem::setCenterButtonText(UIAction action, std::string text) {
    cAction_ = std::move(action);
    cButtonText_ = std::move(text);
}
void ButtonTableItem::setLeftButtonText(UIAction action, std::string text) {
    lAction_ = std::move(action);
    lButtonText_ = std::move(text);
}
void ButtonTableItem::setRightButtonText(UIAction action, std::string text) {
    rAction_ = std::move(action);
    rButtonText_ = std::move(text);
}

ButtonTableItemCell::ButtonTableItemCell(UITableViewCellStyle style, const std::string&)
    : LTTableLinkedItemCell(style, std::string()) {
    caption_ = make<UILabel>();
    caption_->setFont(UIFont::systemFontOfSize(14));
    caption_->setTextColor(linkColor());
    caption_->setTextAlignment(UITextAlignment::Center);
    caption_->setNumberOfLines(0);
    caption_->setLineBreakMode(UILineBreakMode::WordWrap);
    caption_->setHidden(true);
    // The list holds the members' addresses, so the loop assigns the members themselves and not
    // copies. The buttons start hidden because setObject shows just those with a title.
    for (Ref<LTButton>* button : {&cButton_, &lButton_, &rButton_}) {
        *button = LTButton::buttonWithStyle("dropButton:", std::string());
        (*button)->setHidden(true);
        contentView()->addSubview(*button);
    }
    contentView()->addSubview(caption_);
}

CGFloat ButtonTableItemCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    auto item = std::dynamic_pointer_cast<ButtonTableItem>(object);
    // With a button the caption spans 50 to 90, which fits in 95; alone it spans 10 to 50, which
    // fits in 60. An empty caption adds no height.
    return item && item->hasButton() && item->caption() && !item->caption()->empty() ? 95 : 60;
}

void ButtonTableItemCell::setObject(const Ref<Object>& object) {
    // Being given the same item again must not add its actions to the buttons a second time.
    if (object == this->object()) return;
    LTTableLinkedItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<ButtonTableItem>(object);
    if (!item) return;
    if (item->gray()) {
        Ref<UIColor> gray = UIColor::colorWithRed(230 / 255.0, 230 / 255.0, 230 / 255.0, 1);
        contentView()->setBackgroundColor(gray);
        caption_->setBackgroundColor(gray);
    }
    auto take = [](const Ref<LTButton>& button, const std::string& title, const UIAction& action) {
        button->setTitleForState(title, UIControlStateNormal);
        // layoutSubviews relies on this size: the centre button keeps its width and height, the
        // side buttons just the height.
        button->sizeToFit();
        button->addTarget(action, UIControlEventTouchUpInside);
        button->setHidden(false);
    };
    if (item->cButtonText()) take(cButton_, *item->cButtonText(), item->cAction());
    if (item->lButtonText()) take(lButton_, *item->lButtonText(), item->lAction());
    if (item->rButtonText()) take(rButton_, *item->rButtonText(), item->rAction());
    if (item->caption()) {
        caption_->setText(*item->caption());
        caption_->setHidden(false);
    }
    setNeedsLayout();
}

// The buttons and caption are placed from the row's own width on every
// layout, so a row that a turn widens or narrows keeps its centre.
void ButtonTableItemCell::layoutSubviews() {
    LTTableLinkedItemCell::layoutSubviews();
    auto item = std::dynamic_pointer_cast<ButtonTableItem>(object());
    if (!item) return;
    const CGFloat width = contentView()->bounds().size.width;
    if (item->cButtonText()) {
        CGRect frame = cButton_->frame();
        // Half the button's width is cut to a whole number: in a row 320 wide, a button 81 wide
        // starts at 160 - 40 = 120.
        frame.origin = CGPointMake(width * 0.5 - std::trunc(frame.size.width * 0.5), 10);
        cButton_->setFrame(frame);
    }
    if (item->lButtonText()) lButton_->setFrame(CGRectMake(10, 10, 125, lButton_->frame().size.height));
    // In a row 320 wide this starts at 175 and ends at 300, leaving 20 at the right edge.
    if (item->rButtonText()) rButton_->setFrame(CGRectMake(width - 125 - 20, 10, 125, rButton_->frame().size.height));
    if (item->caption()) caption_->setFrame(CGRectMake(0, item->hasButton() ? 50 : 10, width, 40));
}

} // namespace zd
