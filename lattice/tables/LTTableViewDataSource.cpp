/*
 * Turns a row's object into a finished cell and resolves taps on the section index. Cell making
 * and the field test both begin with tableViewObjectForRowAtIndexPath, which yields null in this
 * class, so a subclass supplies its rows by overriding it. The object picks a cell class, whose
 * name doubles as the reuse identifier, and a last hook can adjust the filled cell.
 */
#include "lattice/tables/LTTableViewDataSource.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableViewCell.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFieldOrder.h"

#include <algorithm>

namespace zd {

// With no model set this relies on shared_from_this, so a Ref must already own the data source; a
// constructor is too early.
Ref<LTModel> LTTableViewDataSource::model() {
    if (model_) return model_;
    return cast<LTModel>(shared_from_this());
}

const LTTableCellClass& LTTableViewDataSource::tableViewCellClassForObject(UITableView&, const Ref<Object>& object) {
    if (const LTTableCellClass* cellClass = LTTableCellClass::forObject(object)) return *cellClass;
    return LTTableCellClass::of<LTTableViewCell>();
}

Ref<UITableViewCell> LTTableViewDataSource::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
    Ref<Object> object = tableViewObjectForRowAtIndexPath(tableView, indexPath);
    const LTTableCellClass& cellClass = tableViewCellClassForObject(tableView, object);
    const std::string& identifier = cellClass.name();
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = cellClass.makeCell(UITableViewCellStyleDefault, identifier);
    // A cell of another type gets neither object nor controller and is left to the hook below,
    // which runs last so that it finds the row's object in place.
    if (auto* tableCell = dynamic_cast<LTTableViewCell*>(cell.get())) {
        tableCell->setObject(object);
        if (auto delegate = std::dynamic_pointer_cast<LTTableViewDelegate>(tableView.delegate().lock()))
            tableCell->setController(delegate->controller());
    }
    tableViewCellWillAppearAtIndexPath(tableView, *cell, indexPath);
    return cell;
}

// With no header view and sections headed Apple, Banana and Cherry, the entry "B" returns 1, while
// "X" at index 23 matches nothing and is clamped to 2. The match compares first bytes, so case
// counts.
long LTTableViewDataSource::tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView,
                                                                        const std::string& title, long index) {
    if (tableView.tableHeaderView() && index == 0) {
        tableView.scrollRectToVisible(tableView.tableHeaderView()->frame(), false);
        return -1;
    }
    long sections = numberOfSectionsInTableView(tableView);
    // std::clamp below needs an upper bound of at least 0, which a table without sections would
    // not give it.
    if (sections <= 0) {
        logLine("table index: no sections for \"" + title + "\"");
        return -1;
    }
    if (!title.empty()) {
        for (long section = 0; section < sections; ++section) {
            std::string header = tableViewTitleForHeaderInSection(tableView, section);
            if (!header.empty() && header.front() == title.front()) return section;
        }
    }
    return std::clamp(index, 0L, sections - 1);
}

bool LTTableViewDataSource::tableViewRowHoldsFieldAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<Object> object = tableViewObjectForRowAtIndexPath(tableView, indexPath);
    const UIView* view = dynamic_cast<const UIView*>(object.get());
    // A control item without a control sets the view to null, and the row then counts as holding
    // no field.
    if (auto* item = dynamic_cast<const LTTableControlItem*>(object.get())) view = item->control().get();
    return view && UIFieldOrder::holdsField(*view);
}

std::string LTTableViewDataSource::tableViewLabelForObject(UITableView&, const Ref<Object>& object) {
    if (auto* item = dynamic_cast<const LTTableTextItem*>(object.get())) return item->text();
    return {};
}

std::string LTTableViewDataSource::titleForLoading(bool reloading) {
    return reloading ? LTLocalizedString("Updating...") : LTLocalizedString("Loading...");
}

std::string LTTableViewDataSource::titleForError(const Error& error) { return LTDescriptionForError(error); }

std::string LTTableViewDataSource::subtitleForError(const Error&) {
    return LTLocalizedString("Sorry, there was an error.");
}

std::vector<std::string> LTTableViewDataSource::lettersForSectionsWithSearch(bool search, bool summary) {
    std::vector<std::string> letters;
    // Search goes first because index 0 is the entry the section lookup sends to the header view.
    // With both flags set the list has 1 + 26 + 1 = 28 entries.
    if (search) letters.emplace_back(kLTTableIndexSearch);
    for (char letter = 'A'; letter <= 'Z'; ++letter) letters.emplace_back(1, letter);
    if (summary) letters.emplace_back("#");
    return letters;
}

} // namespace zd
