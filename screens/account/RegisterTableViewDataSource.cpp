/*
 * Gives the registration form's rules link and agreement row their own cells, and passes taps on
 * to the row and the screen. The data source chooses a cell class by the row object's type, and
 * the cell then styles itself in setObject, after its base has taken the object. The form's bare
 * text fields match neither type and are left to the base.
 */
#include "screens/account/RegisterTableViewDataSource.h"

#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"

namespace zd {

const LTTableCellClass& RegisterTableViewDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                                 const Ref<Object>& object) {
    if (dynamic_cast<LTTableTextItem*>(object.get())) return LTTableCellClass::of<RegisterTableViewRulesCell>();
    if (dynamic_cast<LTTableControlItem*>(object.get())) return LTTableCellClass::of<RegisterTableViewControlCell>();
    return LTSectionedDataSource::tableViewCellClassForObject(tableView, object);
}

void RegisterTableViewRulesCell::setObject(const Ref<Object>& object) {
    // Setting the same object again changes nothing, so the styling below is skipped.
    if (object == this->object()) return;
    LTTableTextItemCell::setObject(object);
    auto item = std::dynamic_pointer_cast<LTTableTextItem>(object);
    if (!item) return;
    const Ref<UILabel>& label = textLabel();
    label->setText(item->text());
    // The font comes from the global style sheet only if that is an LTDefaultStyleSheet; otherwise
    // the label keeps the font it has.
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        label->setFont(sheet->font());
    label->setTextColor(UIColor::lightGrayColor());
    label->setTextAlignment(UITextAlignment::Left);
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
}

void RegisterTableViewControlCell::setObject(const Ref<Object>& object) {
    LTTableControlCell::setObject(object);
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        textLabel()->setFont(sheet->font());
    // A changed font can change the caption's size, so the row is laid out again.
    setNeedsLayout();
}

void RegisterTableViewDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<Object> object = objectAt(tableView, indexPath);
    // These tests are independent, not alternatives: an object that passes both casts is
    // deselected and also performs its action. For the rules link, performAction runs the selector
    // that opens the rules page.
    if (dynamic_cast<LTTableButton*>(object.get())) tableView.deselectRowAtIndexPath(indexPath, true);
    if (auto* item = dynamic_cast<LTTableTextItem*>(object.get())) item->performAction();
    if (Ref<LTTableViewController> screen = controller()) screen->didSelectObjectAtIndexPath(object, indexPath);
}

} // namespace zd
