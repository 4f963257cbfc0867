// SearchTableDelegate: the table delegate of a form that holds picker rows
// (the search form, the moderation screen).
//
// A tap on a picker row, or on its detail button, opens the option picker
// with the row's query and the row itself; a touch anywhere in the table
// makes the form's text fields give up the keyboard.
#pragma once

#include "lattice/tables/LTTableViewDelegate.h"

namespace zd {

class SearchDetailTableTextItem;

// What a form with picker rows answers to its table delegate.
class SearchTableForm {
public:
    virtual ~SearchTableForm() = default;
    // Every text field of the form gives up the keyboard.
    virtual void resignTextFields() = 0;
};

class SearchTableDelegate : public LTTableViewGroupedVarHeightDelegate {
public:
    using LTTableViewGroupedVarHeightDelegate::LTTableViewGroupedVarHeightDelegate;

    // Opens the row's picker when the controller lets its URL open.
    static void openPicker(const Ref<SearchDetailTableTextItem>& row, LTTableViewController& controller);

    // LTTableViewDelegate:
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewTouchesEnded(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;
};

} // namespace zd
