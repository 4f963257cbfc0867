#include "lattice/tables/LTTableActivityItemCell.h"

#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/ui/UITableView.h"

namespace zd {

LTTableActivityItemCell::LTTableActivityItemCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : LTTableViewCell(style, reuseIdentifier), activityLabel_(make<LTActivityLabel>(LTActivityLabelStyleGray)) {
    contentView()->addSubview(activityLabel_);
    setAccessoryType(UITableViewCellAccessoryNone);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

Ref<Object> LTTableActivityItemCell::object() const { return item_; }

void LTTableActivityItemCell::setObject(const Ref<Object>& object) {
    if (object == this->object()) return;
    item_ = cast<LTTableActivityItem>(object);
    activityLabel_->setText(item_ ? item_->text() : std::string{});
}

void LTTableActivityItemCell::layoutSubviews() {
    LTTableViewCell::layoutSubviews();
    CGRect bounds = contentView()->bounds();
    // Grouped rows draw their rounded border inside the content view; the
    // label covers it so the spinner row reads as one block.
    UITableView* table = tableView();
    if (table && table->style() == UITableViewStyleGrouped) bounds = CGRectInset(bounds, -1, -1);
    activityLabel_->setFrame(bounds);
}

} // namespace zd
