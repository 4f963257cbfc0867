/*
 * Turns table events into picker openings and keyboard dismissal. A selected row and a tapped
 * detail button both end in openPicker, which asks the controller about the row's URL before it
 * goes to the navigator. Selections are also passed on to the controller, whatever kind of row was
 * hit.
 */
#include "screens/search/SearchTableDelegate.h"

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableViewController.h"
#include "screens/search/SearchDetailTableTextItem.h"

namespace zd {

void SearchTableDelegate::openPicker(const Ref<SearchDetailTableTextItem>& row, LTTableViewController& controller) {
    if (!row || row->URL().empty() || !controller.shouldOpenURL(row->URL())) return;
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    if (!navigator) return;
    // The query carries the choices as data, and FieldKey carries the row object itself, which the
    // picker's factory in SearchScreens.cpp reads back under the same key.
    navigator->openURLAction(LTURLAction::actionWithURLPath(row->URL())
                                 ->applyAnimated(true)
                                 ->applyQuery(row->validSelections())
                                 ->applyQueryObject(SearchDetailTableTextItem::FieldKey, row));
}

void SearchTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<LTTableViewController> controller = this->controller();
    Ref<Object> object = objectAt(tableView, indexPath);
    if (!controller) return;
    if (auto row = std::dynamic_pointer_cast<SearchDetailTableTextItem>(object)) openPicker(row, *controller);
    // Picker rows are reported here too, so a controller that opens URLs on selection has to skip
    // them itself.
    controller->didSelectObjectAtIndexPath(object, indexPath);
}

void SearchTableDelegate::tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath) {
    Ref<LTTableViewController> controller = this->controller();
    if (auto row = std::dynamic_pointer_cast<SearchDetailTableTextItem>(objectAt(tableView, indexPath)); row && controller)
        openPicker(row, *controller);
}

void SearchTableDelegate::tableViewTouchesEnded(UITableView&, const UITouchSet&, UIEvent*) {
    // The cast gives null for a controller that is gone or is not a SearchTableForm, and the touch
    // then does nothing.
    if (auto* form = dynamic_cast<SearchTableForm*>(controller().get())) form->resignTextFields();
}

} // namespace zd
