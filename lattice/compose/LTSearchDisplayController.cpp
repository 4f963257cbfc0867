/*
 * Translates the search display's delegate messages into searches on the results controller's data
 * source and into that controller's appear and disappear calls. Typed text is searched at once or
 * after a one-shot timer that starts afresh with every change. When the results table is shown it
 * is handed to the results controller, and when it hides or the search ends resetResults takes it
 * back. Without a results controller the searches and the reset do nothing, while the button and
 * decoration are still handled.
 */
#include "lattice/compose/LTSearchDisplayController.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace zd {

LTSearchDisplayController::LTSearchDisplayController(const Ref<UISearchBar>& searchBar,
                                                     const Ref<UIViewController>& contentsController)
    : UISearchDisplayController(searchBar, contentsController) {}

LTSearchDisplayController::~LTSearchDisplayController() {
    // The timer's block holds only a weak link, so it could not reach a destroyed display;
    // invalidating spares the run loop a useless firing.
    if (pauseTimer_) pauseTimer_->invalidate();
}

Ref<LTSearchDisplayController> LTSearchDisplayController::create(const Ref<UISearchBar>& searchBar,
                                                                 const Ref<UIViewController>& contentsController) {
    auto display = make<LTSearchDisplayController>(searchBar, contentsController);
    // A weak link needs an owner to exist, so this follows make and cannot move into the
    // constructor. Being weak, it does not make the display keep itself alive.
    display->setDelegate(Weak<UISearchDisplayDelegate>(display));
    return display;
}

void LTSearchDisplayController::setSearchResultsDelegate(const Ref<UITableViewDelegate>& delegate) {
    UISearchDisplayController::setSearchResultsDelegate(delegate);
    resultsDelegate2_ = delegate;
}

void LTSearchDisplayController::search(const std::string& text) {
    if (resultsController_ && resultsController_->dataSource()) resultsController_->dataSource()->search(text);
}

// Does nothing when the contents screen is gone or has no right button.
void LTSearchDisplayController::enableRightButton(bool enabled) {
    Ref<UIViewController> contents = searchContentsController();
    if (!contents) return;
    if (const Ref<UIBarButtonItem>& item = contents->navigationItem()->rightBarButtonItem()) item->setEnabled(enabled);
}

// An alpha of 0 hides and 1 shows. The block holds its own reference, so the decoration lasts
// through the animation; a bar without a tagged view is left alone.
void LTSearchDisplayController::fadeDecoration(double alpha) {
    Ref<UIView> decoration = searchBar() ? searchBar()->viewWithTag(DecorationTag) : nullptr;
    if (!decoration) return;
    UIView::animateWithDuration(ltkDefaultFastTransitionDuration, [decoration, alpha] { decoration->setAlpha(alpha); });
}

void LTSearchDisplayController::searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {
    enableRightButton(false);
    fadeDecoration(0);
}

void LTSearchDisplayController::searchDisplayControllerDidBeginSearch(UISearchDisplayController&) {
    if (resultsController_) resultsController_->updateView();
}

void LTSearchDisplayController::searchDisplayControllerWillEndSearch(UISearchDisplayController&) {
    enableRightButton(true);
    fadeDecoration(1);
}

void LTSearchDisplayController::searchDisplayControllerDidEndSearch(UISearchDisplayController&) { resetResults(); }

void LTSearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&,
                                                                                     UITableView&) {
    resetResults();
}

void LTSearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&,
                                                                                    UITableView& table) {
    if (!resultsController_) return;
    // The controller gets its table before it is told to appear, so that its appearing code has a
    // table to work on. resetResults makes the matching disappear calls.
    resultsController_->setTableView(table.self<UITableView>());
    resultsController_->viewWillAppear(false);
    resultsController_->viewDidAppear(false);
}

bool LTSearchDisplayController::searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                                       const std::string& text) {
    // With pausing on, the text passed in is dropped; searchAfterPause reads the bar again when
    // the timer fires.
    if (pausesBeforeSearching_) restartPauseTimer();
    else search(text);
    return false;
}

bool LTSearchDisplayController::searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                                                      long) {
    // A new scope leaves the text unchanged, so the model loaded for the old scope is invalidated
    // before the same text is searched again. This search does not wait for a pause.
    if (resultsController_) resultsController_->invalidateModel();
    search(searchBar() ? searchBar()->text() : std::string());
    return false;
}

bool LTSearchDisplayController::hasPendingSearch() const { return pauseTimer_ && pauseTimer_->isValid(); }

// Each call cancels the last timer. Changes at 0, 0.3 and 0.6 s give a single search, at 1.0 s.
void LTSearchDisplayController::restartPauseTimer() {
    if (pauseTimer_) pauseTimer_->invalidate();
    Weak<LTSearchDisplayController> weak = self<LTSearchDisplayController>();
    pauseTimer_ = Timer::scheduled(PauseSeconds, false, [weak](Timer&) {
        if (auto display = weak.lock()) display->searchAfterPause();
    });
}

void LTSearchDisplayController::searchAfterPause() {
    // Cleared first, so hasPendingSearch() is already false while the search runs.
    pauseTimer_.reset();
    search(searchBar() ? searchBar()->text() : std::string());
}

void LTSearchDisplayController::resetResults() {
    if (!resultsController_) return;
    // A reference of its own keeps the results controller alive if one of the calls below leads to
    // another being set.
    Ref<LTTableViewController> results = resultsController_;
    if (Ref<LTModel> model = results->model(); model && model->isLoading()) model->cancel();
    // Searching for nothing clears the results.
    if (results->dataSource()) results->dataSource()->search(std::string());
    // The table is let go last, so the disappearing code still finds it.
    results->viewWillDisappear(false);
    results->viewDidDisappear(false);
    results->setTableView(nullptr);
}

} // namespace zd
