/*
 * Scrolls a table to its ends or to the cell being edited, and plays out a row selection together
 * with its delegate calls. The scrolling functions that aim at a row check first that it exists,
 * and do nothing when there is none. Rows and sections count from 0, so the last one is the count
 * less 1.
 */
#include "lattice/navigator/LTTableAdditions.h"

#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/navigator/LTWindowAdditions.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"

namespace zd::lt {

CGFloat tableCellMargin(const UITableView& table) { return table.style() == UITableViewStyleGrouped ? 10 : 0; }

void scrollToTop(UITableView& table, bool animated) { table.setContentOffset({0, 0}, animated); }

void scrollToBottom(UITableView& table, bool animated) {
    if (table.numberOfSections() == 0) return;
    long rows = table.numberOfRowsInSection(0);
    if (rows == 0) return;
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 1, 0), UITableViewScrollPositionBottom, animated);
}

void scrollToFirstRow(UITableView& table) {
    if (table.numberOfSections() == 0 || table.numberOfRowsInSection(0) == 0) return;
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionTop, false);
}

void scrollToLastRow(UITableView& table) {
    long sections = table.numberOfSections();
    if (sections == 0) return;
    // Only the last section is looked at: with 3 sections the target lies in section 2, and if
    // that one is empty nothing scrolls, even when earlier sections have rows.
    long rows = table.numberOfRowsInSection(sections - 1);
    if (rows == 0) return;
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(rows - 1, sections - 1), UITableViewScrollPositionBottom,
                                 false);
}

void scrollFirstResponderIntoView(UITableView& table) {
    Ref<UIWindow> window = table.window();
    if (!window) return;
    Ref<UIView> responder = findFirstResponder(*window);
    if (!responder) return;
    // The responder is usually a field inside the cell, so the search climbs from it to the
    // enclosing cell.
    Ref<UITableViewCell> cell = ancestorOrSelf<UITableViewCell>(responder);
    if (!cell) return;
    // A cell that belongs to another table has no index path here, and is left alone.
    if (std::optional<NSIndexPath> path = table.indexPathForCell(*cell))
        table.scrollToRowAtIndexPath(*path, UITableViewScrollPositionMiddle, true);
}

void touchRowAtIndexPath(UITableView& table, NSIndexPath indexPath, bool animated) {
    if (!table.cellForRowAtIndexPath(indexPath)) table.reloadData();
    Ref<UITableViewDelegate> delegate = table.delegate().lock();
    std::optional<NSIndexPath> row = indexPath;
    // The delegate may answer with a different row, which is then the one selected and reported,
    // or with nullopt, which stops the touch before anything is selected. Without a delegate the
    // requested row stands.
    if (delegate) row = delegate->tableViewWillSelectRowAtIndexPath(table, indexPath);
    if (!row) return;
    table.selectRowAtIndexPath(*row, animated, UITableViewScrollPositionTop);
    if (delegate) delegate->tableViewDidSelectRowAtIndexPath(table, *row);
}

} // namespace zd::lt
