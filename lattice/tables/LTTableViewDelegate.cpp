/*
 * Turns taps and scrolling into calls on the controller, the data source and the shared request
 * queue. Row questions need a data source of the framework's own type, while header questions
 * accept any source. A drag or a scroll to the top suspends the queue, and it resumes when the
 * movement ends: at the top, on a release without deceleration, or once deceleration stops. The
 * controller is held weakly, so each use locks it and copes with null.
 */
#include "lattice/tables/LTTableViewDelegate.h"

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/tables/LTTableHeaderView.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTStyledTextLabel.h"

namespace zd {

namespace {
constexpr CGFloat kPlainHeaderHeight = 22;
constexpr CGFloat kGroupedFirstHeaderHeight = 46;
constexpr CGFloat kGroupedHeaderHeight = 36;

// Null when the table has no data source or one of another type. The pointer does not keep the
// source alive, so something else must own it while it is used.
LTTableViewDataSource* frameworkSource(UITableView& tableView) {
    return dynamic_cast<LTTableViewDataSource*>(tableView.dataSource().lock().get());
}
} // namespace

LTTableViewDelegate::LTTableViewDelegate(const Ref<LTTableViewController>& controller) : controller_(controller) {}

LTTableViewDelegate::~LTTableViewDelegate() {
    // A screen popped mid-drag must not leave every image load waiting.
    if (suspendedQueue_) LTURLRequestQueue::mainQueue()->setSuspended(false);
}

// The flag is not a count: however many times the queue was suspended in a row, a single
// resumeQueue releases it.
void LTTableViewDelegate::suspendQueue() {
    suspendedQueue_ = true;
    LTURLRequestQueue::mainQueue()->setSuspended(true);
}

void LTTableViewDelegate::resumeQueue() {
    suspendedQueue_ = false;
    LTURLRequestQueue::mainQueue()->setSuspended(false);
}

// Runs on every scroll step, so it does nothing unless a menu is open.
void LTTableViewDelegate::hideMenu() {
    auto controller = this->controller();
    if (controller && controller->menuView()) controller->hideMenu(true);
}

Ref<Object> LTTableViewDelegate::objectAt(UITableView& tableView, NSIndexPath indexPath) {
    auto* source = frameworkSource(tableView);
    return source ? source->tableViewObjectForRowAtIndexPath(tableView, indexPath) : nullptr;
}

Ref<UIView> LTTableViewDelegate::tableViewViewForHeaderInSection(UITableView& tableView, long section) {
    if (tableView.style() != UITableViewStylePlain || !LTSheet().tableHeaderTintColor()) return nullptr;
    auto source = tableView.dataSource().lock();
    if (!source) return nullptr;
    std::string title = source->tableViewTitleForHeaderInSection(tableView, section);
    if (title.empty()) return nullptr;
    // The section number keeps equal titles apart: "Fruit" in sections 0 and 2 gives "Fruit-0" and
    // "Fruit-2", hence two views, since one view cannot sit in two places. Entries last as long as
    // the delegate.
    std::string key = title + "-" + std::to_string(section);
    // A new key inserts a null Ref, and the reference lets the branch below fill that map entry in
    // place.
    auto& header = headers_[key];
    if (header) {
        header->setAlpha(1);
    } else {
        header = make<LTTableHeaderView>(title);
    }
    return header;
}

// In a grouped table a titled section 0 gets 46 and a titled section 1 gets 36; a plain table
// gives 22 for either. Without a title or a source the answer is an explicit 0, not nullopt.
std::optional<CGFloat> LTTableViewDelegate::tableViewHeightForHeaderInSection(UITableView& tableView, long section) {
    auto source = tableView.dataSource().lock();
    if (!source || source->tableViewTitleForHeaderInSection(tableView, section).empty()) return 0;
    if (tableView.style() == UITableViewStylePlain) return kPlainHeaderHeight;
    return section == 0 ? kGroupedFirstHeaderHeight : kGroupedHeaderHeight;
}

void LTTableViewDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    // This strong reference and the one to the object keep both alive until the end, even if
    // opening the URL or the action drops other owners.
    auto controller = this->controller();
    Ref<Object> object = objectAt(tableView, indexPath);
    if (auto* item = dynamic_cast<LTTableLinkedItem*>(object.get())) {
        // The action is also the fallback when the controller is gone or refuses the URL, not just
        // when the URL is empty.
        if (!item->URL().empty() && controller && controller->shouldOpenURL(item->URL()))
            LTOpenURL(item->URL());
        else
            item->performAction();

        // Only these two kinds of row are deselected here; other linked rows keep their selection.
        if (dynamic_cast<LTTableButton*>(item)) {
            tableView.deselectRowAtIndexPath(indexPath, true);
        } else if (auto* more = dynamic_cast<LTTableMoreButton*>(item)) {
            // The item is marked even if its row has no cell at the moment; the cast then yields
            // null and just the animation is skipped.
            more->setIsLoading(true);
            if (auto* cell = dynamic_cast<LTTableMoreButtonCell*>(tableView.cellForRowAtIndexPath(indexPath).get()))
                cell->setAnimating(true);
            tableView.deselectRowAtIndexPath(indexPath, true);
            // The item's own model wins over the controller's. The final true asks for more rows,
            // where a pull to refresh passes false.
            Ref<LTModel> model = more->model();
            if (!model && controller) model = controller->model();
            if (model) model->load(LTURLRequestCachePolicyDefault, true);
        }
    }
    // Told last and for every tap, including rows that are not linked items or have no object.
    if (controller) controller->didSelectObjectAtIndexPath(object, indexPath);
}

// Unlike a row tap, this has no action to fall back on and does not notify the controller: without
// a permitted URL nothing happens.
void LTTableViewDelegate::tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath) {
    auto controller = this->controller();
    auto* item = dynamic_cast<LTTableLinkedItem*>(objectAt(tableView, indexPath).get());
    if (item && !item->accessoryURL().empty() && controller && controller->shouldOpenURL(item->accessoryURL()))
        LTOpenURL(item->accessoryURL());
}

bool LTTableViewDelegate::scrollViewShouldScrollToTop(UIScrollView&) {
    suspendQueue();
    return true;
}

void LTTableViewDelegate::scrollViewDidScrollToTop(UIScrollView&) { resumeQueue(); }

void LTTableViewDelegate::scrollViewWillBeginDragging(UIScrollView& scrollView) {
    suspendQueue();
    if (auto controller = this->controller()) controller->didBeginDragging();
    if (auto* table = dynamic_cast<LTTableView*>(&scrollView)) {
        if (const Ref<LTStyledTextLabel>& label = table->highlightedLabel()) {
            // The node is cleared first because label may refer to the table's own field, which
            // the next call empties.
            label->setHighlightedNode(nullptr);
            table->setHighlightedLabel(nullptr);
        }
    }
}

void LTTableViewDelegate::scrollViewDidEndDragging(UIScrollView&, bool willDecelerate) {
    // When the list will coast on, scrollViewDidEndDecelerating resumes the queue instead.
    if (!willDecelerate) resumeQueue();
    if (auto controller = this->controller()) controller->didEndDragging();
}

void LTTableViewDelegate::scrollViewDidEndDecelerating(UIScrollView&) { resumeQueue(); }

void LTTableViewDelegate::scrollViewDidScroll(UIScrollView&) { hideMenu(); }

void LTTableViewDelegate::tableViewTouchesBegan(UITableView&, const UITouchSet&, UIEvent*) { hideMenu(); }

std::optional<CGFloat> LTTableViewVarHeightDelegate::tableViewHeightForRowAtIndexPath(UITableView& tableView,
                                                                                      NSIndexPath indexPath) {
    auto* source = frameworkSource(tableView);
    if (!source) return std::nullopt;
    Ref<Object> object = source->tableViewObjectForRowAtIndexPath(tableView, indexPath);
    // Uses the same class lookup as cell making, so an override of it changes a row's cell and its
    // height together.
    return source->tableViewCellClassForObject(tableView, object).rowHeight(tableView, object);
}

// Replaces the inherited heights for all sections, the first included: 35 with a title, 1 without
// a title or a source.
std::optional<CGFloat> LTTableViewGroupedVarHeightDelegate::tableViewHeightForHeaderInSection(UITableView& tableView,
                                                                                              long section) {
    auto source = tableView.dataSource().lock();
    bool titled = source && !source->tableViewTitleForHeaderInSection(tableView, section).empty();
    return titled ? 35 : 1;
}

} // namespace zd
