/*
 * Runs a live search from a text field and shows the results in a table placed over the
 * surrounding view. An edit passes through the internal delegate to shouldUpdate, which schedules
 * a search for after the text has changed; the data source searches, its model reports back to the
 * field, and reloadTable shows or hides the table by whether there are rows. Beginning and ending
 * editing freeze and release the enclosing scroll view and bring the Done button and dark screen
 * in and out. The table, shadow and dark screen are built on first use and then kept.
 */
#include "lattice/compose/LTSearchTextField.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTView.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

namespace zd {

// The platform field's delegate: the search field sees each edit first,
// then the owner's delegate answers.
class LTSearchTextFieldInternal : public Object, public UITextFieldDelegate {
public:
    // The pointer is plain because the field owns this object; a counted reference back would keep
    // both alive for good.
    explicit LTSearchTextFieldInternal(LTSearchTextField* field) : field_(field) {}
    // Called as the field is destroyed. After it the owner's delegate is still asked, but nothing
    // reaches the field.
    void detach() { field_ = nullptr; }

    Weak<UITextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool textFieldShouldBeginEditing(UITextField& textField) override {
        // With no delegate, or one that has gone, the answer is yes; the other questions below
        // follow the same rule.
        auto delegate = delegate_.lock();
        return !delegate || delegate->textFieldShouldBeginEditing(textField);
    }
    void textFieldDidBeginEditing(UITextField& textField) override {
        if (auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(textField);
    }
    bool textFieldShouldEndEditing(UITextField& textField) override {
        auto delegate = delegate_.lock();
        return !delegate || delegate->textFieldShouldEndEditing(textField);
    }
    void textFieldDidEndEditing(UITextField& textField) override {
        if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(textField);
    }
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField& textField, NSRange range,
                                                                const std::string& replacement) override {
        // The field is asked first, and its refusal ends the matter without the owner hearing of
        // the edit. An empty replacement counts as a deletion: Backspace passes true, typing "a"
        // passes false. A subclass can override shouldUpdate to turn a key press into something
        // other than a text change.
        if (field_ && !field_->shouldUpdate(replacement.empty())) return false;
        auto delegate = delegate_.lock();
        return !delegate || delegate->textFieldShouldChangeCharactersInRangeReplacementString(textField, range, replacement);
    }
    bool textFieldShouldClear(UITextField& textField) override {
        // The field's answer is ignored here: the call serves to schedule the search, and only the
        // owner's delegate can forbid the clearing.
        if (field_) field_->shouldUpdate(true);
        auto delegate = delegate_.lock();
        return !delegate || delegate->textFieldShouldClear(textField);
    }
    bool textFieldShouldReturn(UITextField& textField) override {
        // Here the owner is asked before the field acts, so a refusal prevents both the search and
        // the end of editing. In automatic mode the results are already up to date, so Return
        // finishes editing; otherwise it starts the search.
        if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldReturn(textField)) return false;
        if (field_) {
            if (field_->searchesAutomatically()) field_->doneAction();
            else field_->search();
        }
        return true;
    }

private:
    LTSearchTextField* field_;
    Weak<UITextFieldDelegate> delegate_;
};

LTSearchTextField::LTSearchTextField(CGRect frame) : UITextField(frame) {
    internal_ = make<LTSearchTextFieldInternal>(this);
    setAutocorrectionType(UITextAutocorrectionTypeNo);
    setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    setClearButtonMode(UITextFieldViewModeWhileEditing);
    // Goes through the setter because the return key has to match the mode.
    setSearchesAutomatically(true);
    // The actions live in this control's own list, so they cannot outlive it.
    addTarget(UIAction([this](Object*) { didBeginEditing(); }), UIControlEventEditingDidBegin);
    addTarget(UIAction([this](Object*) { didEndEditing(); }), UIControlEventEditingDidEnd);
    // Qualified on purpose: the class's own setDelegate would store internal_ as the owner's
    // delegate inside itself, and the platform field would have none.
    UITextField::setDelegate(internal_);
}

// Cuts the links that others may still hold to this field: the internal delegate, the timer, the
// model's observer list and the table, which callers can keep through tableView().
LTSearchTextField::~LTSearchTextField() {
    internal_->detach();
    if (auto timer = searchTimer_.lock()) timer->invalidate();
    // Weak links to the field no longer lock at this point, so its entry is removed by the test
    // for expired links, not by the pointer comparison.
    stopObservingModel();
    if (tableView_) {
        tableView_->setDelegate(Weak<UITableViewDelegate>());
        tableView_->setDataSource(Weak<UITableViewDataSource>());
    }
}

Weak<UITextFieldDelegate> LTSearchTextField::delegate() const { return internal_->delegate(); }

void LTSearchTextField::setDelegate(Weak<UITextFieldDelegate> delegate) { internal_->setDelegate(std::move(delegate)); }

// Null when there is no delegate or when it implements only the platform's text field messages.
Ref<LTSearchTextFieldDelegate> LTSearchTextField::searchDelegate() const {
    return std::dynamic_pointer_cast<LTSearchTextFieldDelegate>(internal_->delegate().lock());
}

// Built on first request with the row height and data source set so far; the setters pass later
// changes on. It makes itself the table's delegate through self, which needs an owner, so this
// cannot be called from the constructor.
const Ref<LTTableView>& LTSearchTextField::tableView() {
    if (!tableView_) {
        tableView_ = make<LTTableView>(CGRectZero, UITableViewStylePlain);
        tableView_->setBackgroundColor(LTSheet().searchTableBackgroundColor());
        tableView_->setSeparatorColor(LTSheet().searchTableSeparatorColor());
        tableView_->setRowHeight(rowHeight_);
        tableView_->setDataSource(dataSource_);
        tableView_->setDelegate(self<LTSearchTextField>());
        tableView_->setScrollsToTop(false);
    }
    return tableView_;
}

void LTSearchTextField::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    if (tableView_) tableView_->setRowHeight(height);
}

void LTSearchTextField::setSearchesAutomatically(bool searches) {
    searchesAutomatically_ = searches;
    // In manual mode the key reads Search and the platform disables it while the field is empty.
    // In automatic mode it reads Done and stays usable with no text, since it only ends editing.
    setReturnKeyType(searches ? UIReturnKeyDone : UIReturnKeySearch);
    setEnablesReturnKeyAutomatically(!searches);
}

// Finds the list through dataSource_, so it has to run before that is replaced. Expired links of
// other observers are swept out in the same pass.
void LTSearchTextField::stopObservingModel() {
    if (!dataSource_) return;
    auto& observers = dataSource_->model()->delegates();
    const LTModelDelegate* me = this;
    std::erase_if(observers, [me](const Weak<LTModelDelegate>& link) {
        auto observer = link.lock();
        return !observer || observer.get() == me;
    });
}

void LTSearchTextField::setDataSource(const Ref<LTTableViewDataSource>& dataSource) {
    // Returning early for the same source also keeps the field from being listed twice and
    // reloading twice for one report.
    if (dataSource == dataSource_) return;
    stopObservingModel();
    dataSource_ = dataSource;
    if (dataSource_) dataSource_->model()->delegates().push_back(Weak<LTModelDelegate>(self<LTSearchTextField>()));
    // A table left on the released source would ask a source the field no
    // longer keeps.
    if (tableView_) {
        tableView_->setDataSource(dataSource_);
        tableView_->reloadData();
    }
}

void LTSearchTextField::setText(const std::string& text) {
    UITextField::setText(text);
    // Text set by code is searched at once, without the timer, because it is already in place.
    // doneAction relies on this to clear the results.
    autoSearch();
}

bool LTSearchTextField::hasText() const { return !text().empty(); }

// Strips spaces and tabs from both ends and keeps those inside. For "  ann b " begin is 2 and end
// is 6, so five characters, "ann b", are taken. Text of blanks alone gives an empty string.
std::string LTSearchTextField::searchText() const {
    if (!hasText()) return {};
    const std::string& all = text();
    size_t begin = all.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    size_t end = all.find_last_not_of(" \t");
    return all.substr(begin, end - begin + 1);
}

void LTSearchTextField::search() {
    // Ignores the automatic setting; autoSearch is the one that checks it.
    if (dataSource_) dataSource_->search(searchText());
}

bool LTSearchTextField::hasPendingSearch() const {
    auto timer = searchTimer_.lock();
    return timer && timer->isValid();
}

// ---- Deferred search

bool LTSearchTextField::shouldUpdate(bool) {
    // The question comes before the edit is applied, so text() is still the old text and searching
    // here would be one edit behind. This version lets both insertions and deletions through.
    delayedUpdate();
    return true;
}

// A timer of zero delay fires on a later turn of the run loop, when the edit is in the text.
// Cancelling the previous timer turns several edits made in one turn into one search.
void LTSearchTextField::delayedUpdate() {
    if (auto timer = searchTimer_.lock()) timer->invalidate();
    Weak<LTSearchTextField> weak = self<LTSearchTextField>();
    searchTimer_ = Timer::scheduled(0.0, false, [weak](Timer&) {
        if (auto field = weak.lock()) {
            // Dropped before searching, so hasPendingSearch() no longer counts the timer that is
            // firing.
            field->searchTimer_.reset();
            field->autoSearch();
        }
    });
}

void LTSearchTextField::autoSearch() {
    // Empty text is searched even in manual mode, so that emptying the field clears old results
    // without a press of Search.
    if (searchesAutomatically_ || text().empty()) search();
}

// ---- Results

void LTSearchTextField::modelDidStartLoad(LTModel&) {
    // In automatic mode the previous results stay up until the new ones arrive, which avoids a
    // flicker at each key. A manual search refreshes at the start, so the table can reflect the
    // load.
    if (!searchesAutomatically_) reloadTable();
}

void LTSearchTextField::modelDidFinishLoad(LTModel&) { reloadTable(); }

// A failed load is treated like a finished one: whether the table stays depends on the rows the
// source now has.
void LTSearchTextField::modelDidFailLoadWithError(LTModel&, const Error&) { reloadTable(); }

void LTSearchTextField::modelDidChange(LTModel&) { reloadTable(); }

void LTSearchTextField::reloadTable() {
    // The source is told first, since it may prepare its rows from the model here and the row
    // count is read right after.
    if (dataSource_) dataSource_->tableViewDidLoadModel(*tableView());
    if (hasSearchResults()) {
        // The table is placed below the field, so a pending layout has to settle the field's frame
        // before it is measured.
        layoutIfNeeded();
        showSearchResults(true);
        tableView()->reloadData();
    } else {
        showSearchResults(false);
    }
}

bool LTSearchTextField::hasSearchResults() {
    if (!dataSource_) return false;
    UITableView& table = *tableView();
    // Only the first section counts: a source whose first section is empty has no results even if
    // a later one has rows. Testing for zero sections first avoids asking about a section that
    // does not exist.
    long sections = dataSource_->numberOfSectionsInTableView(table);
    return sections != 0 && dataSource_->tableViewNumberOfRowsInSection(table, 0) > 0;
}

// Shows or hides the table and its shadow. A show without a data source is treated as a hide, and
// repeated calls of either kind are harmless.
void LTSearchTextField::showSearchResults(bool show) {
    if (show && dataSource_) {
        const Ref<LTTableView>& table = tableView();
        if (!shadowView_) {
            shadowView_ = make<LTView>();
            shadowView_->setStyle(LTSheet().styleWithSelector("searchTableShadow"));
            shadowView_->setBackgroundColor(UIColor::clearColor());
            // The shadow lies over the top of the table, so it has to let touches through to the
            // rows beneath.
            shadowView_->setUserInteractionEnabled(false);
        }
        // The frame is worked out only when the table is not yet in a view. While it stays up, new
        // results keep its place.
        if (!table->superviewPointer()) {
            table->setFrame(rectForSearchResults(true));
            CGRect frame = table->frame();
            shadowView_->setFrame(CGRectMake(frame.origin.x, frame.origin.y - 1, frame.size.width, 24));
            Ref<UIView> superview = superviewForSearchResults();
            if (superview) {
                superview->addSubview(table);
                if (table->separatorStyle() != UITableViewCellSeparatorStyleNone) superview->addSubview(shadowView_);
            }
        }
        // A row chosen earlier would otherwise still be highlighted when the table is shown again.
        if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, false);
    } else {
        // Uses the members, not tableView(), so that hiding never builds a table. Both views are
        // kept for the next show.
        if (tableView_) tableView_->removeFromSuperview();
        if (shadowView_) shadowView_->removeFromSuperview();
    }
}

// The nearest scroll view going outwards, starting with the field itself, or null.
Ref<UIScrollView> LTSearchTextField::scrollAncestor() const {
    for (Ref<UIView> view = const_cast<LTSearchTextField*>(this)->self<UIView>(); view; view = view->superview())
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view)) return scroll;
    return nullptr;
}

// Picks the view that will hold the results: an enclosing scroll view first, then the nearest
// ancestor taller than 150, then the direct superview, which may be null. For a field in a bar 44
// high on a screen view 460 high, the bar is passed over and the screen view is chosen.
Ref<UIView> LTSearchTextField::superviewForSearchResults() {
    if (auto scroll = scrollAncestor()) return scroll;
    for (Ref<UIView> view = superview(); view; view = view->superview())
        if (view->frame().size.height > 150) return view;
    return superview();
}

// Adds up the tops from the field to the chosen superview, then fills the window from the field's
// bottom edge to the keyboard. With tops of 10 and 100, a field 44 high at screen y 174, a window
// of 480 and a keyboard of 216, y is 153 and the height 47. The table overlaps the field's last
// point and ends exactly at the keyboard.
CGRect LTSearchTextField::rectForSearchResults(bool withKeyboard) {
    Ref<UIView> superview = superviewForSearchResults();
    CGFloat y = 0;
    for (const UIView* view = this; view && view != superview.get(); view = view->superviewPointer())
        y += lt::top(*view);
    CGFloat height = lt::height(*this);
    CGFloat keyboard = withKeyboard ? LTKeyboardHeight() : 0;
    UIWindow* window = windowPointer();
    // A field not yet in a window is measured against the whole screen.
    CGFloat windowHeight = window ? window->frame().size.height : LTScreenBounds().size.height;
    CGFloat width = superview ? superview->frame().size.width : lt::width(*this);
    return CGRectMake(0, y + height - 1, width, windowHeight - (lt::screenY(*this) + height + keyboard) + 1);
}

std::optional<CGFloat> LTSearchTextField::tableViewHeightForRowAtIndexPath(UITableView& tableView,
                                                                            NSIndexPath indexPath) {
    // A fixed height wins. Otherwise the cell class for the row's object decides, and with no data
    // source the method gives no answer of its own.
    if (rowHeight_ != 0) return rowHeight_;
    if (!dataSource_) return std::nullopt;
    Ref<Object> object = dataSource_->tableViewObjectForRowAtIndexPath(tableView, indexPath);
    return dataSource_->tableViewCellClassForObject(tableView, object).rowHeight(tableView, object);
}

void LTSearchTextField::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    auto delegate = searchDelegate();
    if (!delegate || !dataSource_) return;
    Ref<UITableViewCell> cell = tableView.cellForRowAtIndexPath(indexPath);
    // Rows whose style forbids selection are not reported. A row without a cell at the moment
    // cannot be checked and is reported.
    if (cell && cell->selectionStyle() == UITableViewCellSelectionStyleNone) return;
    delegate->textFieldDidSelectObject(*this, dataSource_->tableViewObjectForRowAtIndexPath(tableView, indexPath));
}

// ---- Editing

void LTSearchTextField::didBeginEditing() {
    // A field without a data source has no results to show, so it leaves its surroundings alone;
    // didEndEditing makes the same test.
    if (!dataSource_) return;
    if (auto scroll = scrollAncestor()) {
        // The table may be a subview of this scroll view, so scrolling stops while editing to hold
        // the field and its results in place. Scrolling to the top is switched off with it.
        scroll->setScrollEnabled(false);
        scroll->setScrollsToTop(false);
    }
    if (showsDoneButton_) showDoneButton(true);
    if (showsDarkScreen_) showDarkScreen(true);
    // Coming back to a field that still holds text shows the rows the source already has, without
    // a new search.
    if (hasText() && hasSearchResults()) showSearchResults(true);
}

void LTSearchTextField::didEndEditing() {
    if (!dataSource_) return;
    if (auto scroll = scrollAncestor()) {
        scroll->setScrollEnabled(true);
        scroll->setScrollsToTop(true);
    }
    // Hides the results without discarding them, so they can return when editing begins again.
    showSearchResults(false);
    if (showsDoneButton_) showDoneButton(false);
    if (showsDarkScreen_) showDarkScreen(false);
}

void LTSearchTextField::showDoneButton(bool show) {
    auto navigator = LTBaseNavigator::globalNavigator();
    Ref<UIViewController> controller = navigator ? navigator->visibleViewController() : nullptr;
    if (!controller) return;
    if (show) {
        // The navigation item is remembered along with its button, so the button goes back to the
        // item it came from even if another screen is visible by then.
        previousNavigationItem_ = controller->navigationItem();
        previousRightBarButtonItem_ = previousNavigationItem_->rightBarButtonItem();
        auto done = make<UIBarButtonItem>(UIBarButtonSystemItemDone,
                                          UIAction(self<LTSearchTextField>(), &LTSearchTextField::doneAction));
        previousNavigationItem_->setRightBarButtonItem(done, true);
    } else if (previousNavigationItem_) {
        // Reached only while an item is remembered, so a second hide cannot overwrite the button
        // with an empty one.
        previousNavigationItem_->setRightBarButtonItem(previousRightBarButtonItem_, true);
        previousNavigationItem_.reset();
        previousRightBarButtonItem_.reset();
    }
}

// Editing ends first, which hides the table and the dark screen; clearing the text then runs an
// empty search. A plain field without a data source keeps its text.
void LTSearchTextField::doneAction() {
    resignFirstResponder();
    if (dataSource_) setText("");
}

void LTSearchTextField::showDarkScreen(bool show) {
    Ref<UIView> superview = superviewForSearchResults();
    if (show) {
        if (screenView_) {
            // The view is reused with the frame it was first given and has to be added again,
            // because the fade-out took it off.
            if (superview) superview->addSubview(screenView_);
        } else {
            screenView_ = make<UIButton>(UIButtonTypeCustom);
            screenView_->setBackgroundColor(LTSheet().screenBackgroundColor());
            // Covers the area behind the keyboard as well, which the results table leaves out.
            screenView_->setFrame(rectForSearchResults(false));
            // Starts transparent so that the first showing fades in like later ones.
            screenView_->setAlpha(0);
            screenView_->addTarget(UIAction(self<LTSearchTextField>(), &LTSearchTextField::doneAction),
                                   UIControlEventTouchUpInside);
            if (superview) superview->addSubview(screenView_);
        }
    }
    if (!screenView_) return;
    // The blocks hold their own reference, so the fade can finish after the field is gone.
    Ref<UIButton> screen = screenView_;
    UIView::animateWithDuration(
        ltkDefaultTransitionDuration, [screen, show] { screen->setAlpha(show ? 1 : 0); },
        [screen](bool) {
            // If the screen was shown again before the fade-out ended, its alpha is 1 by now and
            // it stays in place.
            if (screen->alpha() == 0) screen->removeFromSuperview();
        });
}

} // namespace zd
