/*
 * Runs the search as a small state machine: active_ says whether a search is on, and resultsShown_
 * whether the results table is on screen. BarDelegate turns the bar's messages into calls of
 * setActive, textChanged and scopeChanged, and showResults then adds or removes the table. The
 * dimming view and the table go into the same container and take their frames from coveredArea.
 * Delegate messages go out between these steps, so the flags are set in an order that lets calls
 * coming back find the right state.
 */
#include "platform/ui/UISearchDisplayController.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace zd {

namespace {

constexpr double kFadeSeconds = 0.25;

} // namespace

// Kept apart from the controller and linked by a plain pointer that the controller's destructor
// clears, so messages arriving later do nothing to it.
struct UISearchDisplayController::BarDelegate : UISearchBarDelegate {
    UISearchDisplayController* owner = nullptr;

    void searchBarTextDidBeginEditing(UISearchBar&) override {
        // setActive itself makes the bar first responder, which can bring this message back while
        // a search is starting; active_ is already true by then and stops the second start.
        if (owner && !owner->active_) owner->setActive(true, true);
    }
    void searchBarTextDidChange(UISearchBar&, const std::string& text) override {
        if (owner) owner->textChanged(text);
    }
    // Only the editing ends here. The search stays active and the results stay up until Cancel or
    // setActive(false).
    void searchBarSearchButtonClicked(UISearchBar& bar) override { bar.resignFirstResponder(); }
    void searchBarCancelButtonClicked(UISearchBar&) override {
        if (owner) owner->setActive(false, true);
    }
    void searchBarSelectedScopeButtonIndexDidChange(UISearchBar&, long scope) override {
        if (owner) owner->scopeChanged(scope);
    }
};

UISearchDisplayController::UISearchDisplayController(const Ref<UISearchBar>& searchBar,
                                                     const Ref<UIViewController>& contentsController)
    : searchBar_(searchBar), contents_(contentsController), contentsPointer_(contentsController.get()),
      barDelegate_(std::make_shared<BarDelegate>()) {
    barDelegate_->owner = this;
    // Replaces whatever delegate the bar had.
    if (searchBar_) searchBar_->setDelegate(barDelegate_);
    if (contentsPointer_) contentsPointer_->setSearchDisplayController(this);
}

UISearchDisplayController::~UISearchDisplayController() {
    barDelegate_->owner = nullptr;
    // Another search controller may have been attached to the same screen since; its registration
    // must stay.
    if (auto contents = contents_.lock(); contents && contents->searchDisplayController() == this)
        contents->setSearchDisplayController(nullptr);
    if (resultsTable_) resultsTable_->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
}

void UISearchDisplayController::setSearchResultsDataSource(Weak<UITableViewDataSource> dataSource) {
    // Kept as well as passed on, because the table may not exist yet; searchResultsTableView()
    // applies it on creation.
    resultsDataSource_ = dataSource;
    if (resultsTable_) resultsTable_->setDataSource(dataSource);
}

void UISearchDisplayController::setSearchResultsDelegate(Weak<UITableViewDelegate> delegate) {
    resultsDelegate_ = delegate;
    if (resultsTable_) resultsTable_->setDelegate(delegate);
}

const Ref<UITableView>& UISearchDisplayController::searchResultsTableView() {
    if (!resultsTable_) {
        resultsTable_ = make<UITableView>(coveredArea(), UITableViewStylePlain);
        resultsTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        resultsTable_->setDataSource(resultsDataSource_);
        resultsTable_->setDelegate(resultsDelegate_);
        // Comes after the member, data source and delegate are set, so a handler can configure the
        // table, and calling searchResultsTableView() from it returns this table instead of making
        // another.
        if (auto d = delegate_.lock()) d->searchDisplayControllerDidLoadSearchResultsTableView(*this, *resultsTable_);
    }
    return resultsTable_;
}

// Where the dimming and the results go: the contents screen's view's
// superview, so that they do not scroll with a table the bar sits in.
Ref<UIView> UISearchDisplayController::container() const {
    auto contents = contents_.lock();
    if (!contents || !contents->isViewLoaded()) return searchBar_ ? searchBar_->superview() : nullptr;
    const Ref<UIView>& view = contents->view();
    // A view that has no superview serves as the container itself.
    if (Ref<UIView> parent = view->superview()) return parent;
    return view;
}

// The contents view's frame, or the container's whole bounds, less the part down to the bar's
// lower edge. With a frame from y 20 to 480 and a bar ending at 64, the result starts at 64 and is
// 416 high. A bar scrolled above the area leaves the top at 20, and one below it gives height 0.
CGRect UISearchDisplayController::coveredArea() const {
    Ref<UIView> box = container();
    auto contents = contents_.lock();
    if (!box || !searchBar_) return CGRectZero;
    CGRect area = contents && contents->isViewLoaded() && contents->view()->superviewPointer() == box.get()
                      ? contents->view()->frame()
                      : box->bounds();
    CGRect bar = searchBar_->convertRectToView(searchBar_->bounds(), box.get());
    CGFloat top = std::max(area.origin.y, CGRectGetMaxY(bar));
    return CGRectMake(area.origin.x, top, area.size.width, std::max<CGFloat>(0, CGRectGetMaxY(area) - top));
}

void UISearchDisplayController::setActive(bool active, bool animated) {
    if (active == active_) return;
    // Delegate handlers may release the controller; this reference keeps it alive to the end of
    // the call.
    Ref<UISearchDisplayController> keep = self<UISearchDisplayController>();
    auto delegate = delegate_.lock();
    double seconds = animated ? kFadeSeconds : 0;
    if (active) {
        if (delegate) delegate->searchDisplayControllerWillBeginSearch(*this);
        // Must be set before the bar becomes first responder and before textChanged, which ignores
        // calls while no search is active.
        active_ = true;
        searchBar_->setShowsCancelButton(true, animated);
        if (Ref<UIView> box = container()) {
            dimming_ = make<UIView>(coveredArea());
            dimming_->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
            // Starts invisible so that the fade has something to animate from.
            dimming_->setAlpha(0);
            box->addSubview(dimming_);
            UIView::animateWithDuration(seconds, [this] { dimming_->setAlpha(1); });
        }
        if (!searchBar_->isFirstResponder()) searchBar_->becomeFirstResponder();
        if (delegate) delegate->searchDisplayControllerDidBeginSearch(*this);
        // Text already in the bar causes no change message, so its results are asked for here.
        if (!searchBar_->text().empty()) textChanged(searchBar_->text());
        return;
    }
    if (delegate) delegate->searchDisplayControllerWillEndSearch(*this);
    // Cleared before the teardown, so a text or scope message arriving during it is ignored.
    active_ = false;
    showResults(false);
    searchBar_->setText({});
    searchBar_->resignFirstResponder();
    searchBar_->setShowsCancelButton(false, animated);
    // Taken out of the member so that a new search can make its own dimming view while this one
    // still fades; the completion block's copy keeps the old view until it is removed.
    if (Ref<UIView> dim = std::move(dimming_)) {
        UIView::animateWithDuration(seconds, [&] { dim->setAlpha(0); }, [dim](bool) { dim->removeFromSuperview(); });
    }
    if (delegate) delegate->searchDisplayControllerDidEndSearch(*this);
}

// The delegate's answer decides only about the reload. Whether the table shows depends on the text
// alone, so clearing the field uncovers the dimmed screen again.
void UISearchDisplayController::textChanged(const std::string& text) {
    if (!active_) return;
    Ref<UISearchDisplayController> keep = self<UISearchDisplayController>();
    auto delegate = delegate_.lock();
    const Ref<UITableView>& table = searchResultsTableView();
    if (!delegate || delegate->searchDisplayControllerShouldReloadTableForSearchString(*this, text)) table->reloadData();
    showResults(!text.empty());
}

void UISearchDisplayController::scopeChanged(long scope) {
    if (!active_) return;
    Ref<UISearchDisplayController> keep = self<UISearchDisplayController>();
    auto delegate = delegate_.lock();
    const Ref<UITableView>& table = searchResultsTableView();
    if (!delegate || delegate->searchDisplayControllerShouldReloadTableForSearchScope(*this, scope)) table->reloadData();
}

void UISearchDisplayController::showResults(bool show) {
    if (show == resultsShown_) return;
    Ref<UIView> box = container();
    // With nowhere to put the table, resultsShown_ stays false and the next text change tries
    // again. Hiding needs no container.
    if (show && !box) return;
    auto delegate = delegate_.lock();
    UITableView& table = *searchResultsTableView();
    if (show) {
        if (delegate) delegate->searchDisplayControllerWillShowSearchResultsTableView(*this, table);
        // Worked out at each showing, as the bar may have moved since the table was made.
        table.setFrame(coveredArea());
        // Added after the dimming view, and so placed above it.
        box->addSubview(resultsTable_);
        resultsShown_ = true;
        if (delegate) delegate->searchDisplayControllerDidShowSearchResultsTableView(*this, table);
    } else {
        if (delegate) delegate->searchDisplayControllerWillHideSearchResultsTableView(*this, table);
        resultsTable_->removeFromSuperview();
        resultsShown_ = false;
        if (delegate) delegate->searchDisplayControllerDidHideSearchResultsTableView(*this, table);
    }
}

} // namespace zd
