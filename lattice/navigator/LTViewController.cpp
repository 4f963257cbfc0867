/*
 * Builds a screen's view in code and ties its appearance to the shared request queue. The queue is
 * suspended in viewWillAppear() and released in viewDidAppear(), so the second call must follow
 * the first for loading to go on. Colours are read from the global style sheet and left alone when
 * that sheet is of another class. The search display is made when a results controller is first
 * set, and is dropped with the view or with that controller.
 */
#include "lattice/navigator/LTViewController.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIView.h"

namespace zd {

namespace {
// Null when the global sheet is missing or not an LTDefaultStyleSheet, so callers test the result
// before use.
Ref<LTDefaultStyleSheet> styleSheet() {
    return std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet());
}
} // namespace

LTViewController::LTViewController() {
    if (Ref<LTDefaultStyleSheet> sheet = styleSheet()) setNavigationBarTintColor(sheet->navigationBarTintColor());
}

LTViewController::LTViewController(const std::string& nibName, const std::string& bundle)
    : LTNavigatorViewController(nibName, bundle) {
    if (Ref<LTDefaultStyleSheet> sheet = styleSheet()) setNavigationBarTintColor(sheet->navigationBarTintColor());
}

// Passes the bare pointer, as shared_from_this() no longer works inside a destructor.
LTViewController::~LTViewController() { LTURLRequestQueue::mainQueue()->cancelRequestsWithDelegate(this); }

void LTViewController::loadView() {
    auto view = make<UIView>(wantsFullScreenLayout() ? LTScreenBounds() : LTNavigationFrame());
    view->setAutoresizesSubviews(true);
    view->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    if (Ref<LTDefaultStyleSheet> sheet = styleSheet()) view->setBackgroundColor(sheet->backgroundColor());
    setView(view);
}

void LTViewController::viewDidUnload() {
    LTNavigatorViewController::viewDidUnload();
    // The results controller is kept, so the next setSearchViewController() call with a controller
    // builds a new display.
    searchDisplay_ = nullptr;
}

void LTViewController::viewWillAppear(bool animated) {
    LTNavigatorViewController::viewWillAppear(animated);
    LTURLRequestQueue::mainQueue()->setSuspended(true);
}

void LTViewController::viewDidAppear(bool animated) {
    LTNavigatorViewController::viewDidAppear(animated);
    LTURLRequestQueue::mainQueue()->setSuspended(false);
}

void LTViewController::setSearchViewController(const Ref<UIViewController>& controller) {
    if (!controller) {
        // The back link is cleared while the old controller is still held here.
        if (searchViewController_) lt::setSuperController(*searchViewController_, nullptr);
        searchViewController_ = nullptr;
        searchDisplay_ = nullptr;
        return;
    }
    if (!searchDisplay_) {
        auto searchBar = make<UISearchBar>();
        searchBar->sizeToFit();
        // shared_from_this() needs an owning Ref, so this method can't be called from a
        // constructor.
        searchDisplay_ = make<UISearchDisplayController>(
            searchBar, std::static_pointer_cast<UIViewController>(shared_from_this()));
    }
    lt::setSuperController(*controller, std::static_pointer_cast<UIViewController>(shared_from_this()));
    searchViewController_ = controller;
    // The results controller fills the search display's table when it can.
    searchDisplay_->setSearchResultsDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(controller));
    // The casts give null for an interface the controller lacks, and that null is passed on.
    searchDisplay_->setSearchResultsDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(controller));
}

void LTViewController::doGarbageCollection() {
    lt::doNavigatorGarbageCollection();
    lt::doCommonGarbageCollection();
}

} // namespace zd
