/*
 * Hosts a live view inside a table row, either handed over directly or carried by an item.
 * setObject detaches the previous view, works out which of the two forms it was given and adds the
 * new view to the content view; layoutSubviews then places it. The control cell shares the row
 * between caption and control according to the control's type, while the flush cell gives its view
 * the full bounds. Row heights for controls are worked out beforehand from the control's own
 * frame, without a cell.
 */
#include "lattice/tables/LTTableControlCell.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {
constexpr CGFloat kControlPadding = 8;
constexpr CGFloat kDefaultRowHeight = 44;
constexpr CGFloat kTextViewLines = 5;
constexpr CGFloat kFieldPadding = 12;

bool isTextArea(const UIView& view) {
    return dynamic_cast<const UITextView*>(&view) || dynamic_cast<const LTTextEditor*>(&view);
}
} // namespace

// --- Control -----------------------------------------------------------------

LTTableControlCell::LTTableControlCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

bool LTTableControlCell::shouldSizeControlToFit(const UIView& control) { return isTextArea(control); }

bool LTTableControlCell::shouldConsiderControlIntrinsicSize(const UIView& control) {
    return dynamic_cast<const UISwitch*>(&control) != nullptr;
}

// A height already set on the control wins, and the result is never below 44: a control 30 high
// gives 44, one 120 high gives 120. With no height set and a line height of 21, a text area gets 5
// * 21 = 105, while a field gets 21 + 12 = 33 and is raised to 44. A null object, or an item
// without a control, also gives 44.
CGFloat LTTableControlCell::tableViewRowHeightForObject(UITableView&, const Ref<Object>& object) {
    Ref<UIView> control = cast<UIView>(object);
    if (!control) {
        if (auto* item = dynamic_cast<const LTTableControlItem*>(object.get())) control = item->control();
    }
    if (!control) return kDefaultRowHeight;
    CGFloat height = control->frame().size.height;
    if (height == 0) {
        CGFloat lineHeight = ltLineHeight(*LTSheet().font());
        if (isTextArea(*control))
            height = lineHeight * kTextViewLines;
        else if (dynamic_cast<const UITextField*>(control.get()))
            height = lineHeight + kFieldPadding;
        else
            height = control->sizeThatFits(control->frame().size).height;
    }
    return std::max(height, kDefaultRowHeight);
}

// Gives back what setObject was handed, which is what lets its first comparison recognise an
// unchanged row.
Ref<Object> LTTableControlCell::object() const {
    if (item_) return item_;
    return control_;
}

void LTTableControlCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    // The old control has to leave the content view while control_ still points to it; otherwise a
    // reused cell would go on showing it under the new one.
    if (control_) control_->removeFromSuperview();
    item_ = nullptr;
    control_ = nullptr;
    if (auto item = cast<LTTableControlItem>(object)) {
        item_ = item;
        control_ = item->control();
    } else {
        control_ = cast<UIView>(object);
    }
    // A bare control clears the caption, so a reused cell does not keep the text of an earlier
    // item.
    textLabel()->setText(item_ ? item_->caption() : std::string{});
    if (control_) {
        control_->setBackgroundColor(UIColor::clearColor());
        contentView()->addSubview(control_);
    }
}

void LTTableControlCell::layoutSubviews() {
    LTTableViewCell::layoutSubviews();
    if (!control_) return;
    CGRect content = contentView()->bounds();
    if (shouldSizeControlToFit(*control_)) {
        control_->setFrame(CGRectInset(content, 2, 4));
        return;
    }
    // The padding on both sides: a field's right-to-left line stands as
    // far from the right edge as a left-to-right one from the left.
    CGFloat x = kControlPadding;
    // With content 320 wide and a caption 80 wide, x goes from 8 to 96 and the width from 304 to
    // 216. A field takes all of that; a switch 79 wide moves to x = 96 + 216 - 79 = 233, so its
    // right edge is at 312, 8 points in.
    CGFloat width = content.size.width - 2 * kControlPadding;
    const Ref<UILabel>& caption = textLabel();
    if (!caption->text().empty()) {
        CGFloat captionWidth = caption->sizeThatFits(content.size).width + kControlPadding;
        x += captionWidth;
        width -= captionWidth;
    }
    // Must come before the frame is read below: the switch's width and the height used for
    // centring are both taken from it.
    if (control_->frame().size.height == 0) control_->sizeToFit();
    if (shouldConsiderControlIntrinsicSize(*control_)) {
        CGFloat own = control_->frame().size.width;
        x += width - own;
        width = own;
    }
    contentView()->addSubview(control_);
    CGFloat height = control_->frame().size.height;
    control_->setFrame(CGRectMake(x, std::floor(content.size.height / 2 - height / 2), width, height));
}

// --- Flush view --------------------------------------------------------------

LTTableFlushViewCell::LTTableFlushViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

Ref<Object> LTTableFlushViewCell::object() const {
    if (item_) return item_;
    return view_;
}

// The same exchange as in the control cell, but the view's background colour is left as it is.
void LTTableFlushViewCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    if (view_) view_->removeFromSuperview();
    item_ = nullptr;
    view_ = nullptr;
    if (auto item = cast<LTTableViewItem>(object)) {
        item_ = item;
        view_ = item->view();
    } else {
        view_ = cast<UIView>(object);
    }
    if (view_) contentView()->addSubview(view_);
}

void LTTableFlushViewCell::layoutSubviews() {
    LTTableViewCell::layoutSubviews();
    if (view_) view_->setFrame(contentView()->bounds());
}

} // namespace zd
