/*
 * Connects a list screen's data source, model and table, and lays notices and a banner over the
 * table. A new data source supplies the model; showModel attaches that source to the table, while
 * the error and empty states detach it and put up a notice. The table is given only weak
 * references to its source and delegate, so the controller's own references must keep both alive.
 * Notices and banner share one overlay worked out from the table, so the table has to be placed
 * first when the keyboard or a turn changes it. Single row changes are animated only while the
 * model is showing.
 */
#include "lattice/tables/LTTableViewController.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTTableAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTErrorView.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UITableViewCell.h"

#include <algorithm>

namespace zd {

namespace {
constexpr UITableViewRowAnimation kInsertAnimation = UITableViewRowAnimationTop;
constexpr UITableViewRowAnimation kDeleteAnimation = UITableViewRowAnimationLeft;

int currentOrientation() { return static_cast<int>(UIApplication::sharedApplication()->statusBarOrientation()); }
} // namespace

LTTableViewController::LTTableViewController(UITableViewStyle style)
    : tableViewStyle_(style), lastInterfaceOrientation_(currentOrientation()) {}

LTTableViewController::~LTTableViewController() {
    // Something else may still hold the table after the screen is gone, so its links to the
    // screen's delegate and data source are cut here.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

void LTTableViewController::loadView() {
    LTModelViewController::loadView();
    tableView();
}

void LTTableViewController::viewDidUnload() {
    LTModelViewController::viewDidUnload();
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    // Only the views and the delegate go. dataSource_ stays, so a table made later by tableView()
    // can show the same rows once showModel attaches it again.
    tableDelegate_ = nullptr;
    tableView_ = nullptr;
    // The list holds the addresses of the members, so each view is taken out of its superview and
    // its member emptied in one pass.
    for (Ref<UIView>* view : {&tableBannerView_, &tableOverlayView_, &loadingView_, &errorView_, &emptyView_, &menuView_}) {
        if (*view) (*view)->removeFromSuperview();
        *view = nullptr;
    }
    menuCell_ = nullptr;
}

const Ref<UITableView>& LTTableViewController::tableView() {
    if (!tableView_) {
        const Ref<UIView>& root = view();
        tableView_ = make<LTTableView>(root->bounds(), tableViewStyle_);
        tableView_->setAutoresizingMask(
            static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
        auto& sheet = LTSheet();
        Ref<UIColor> background = tableViewStyle_ == UITableViewStyleGrouped ? sheet.tableGroupedBackgroundColor()
                                                                              : sheet.tablePlainBackgroundColor();
        // The root view takes the same colour, so the part a table shortened for the keyboard
        // leaves bare matches it. Without a colour in the sheet both keep their own.
        if (background) {
            tableView_->setBackgroundColor(background);
            root->setBackgroundColor(background);
        }
        root->addSubview(tableView_);
    }
    return tableView_;
}

void LTTableViewController::setTableView(Ref<UITableView> tableView) {
    tableView_ = std::move(tableView);
    if (!tableView_) {
        setTableBannerViewAnimated(nullptr, false);
        setTableOverlayView(nullptr);
    }
}

void LTTableViewController::setDataSource(Ref<LTTableViewDataSource> dataSource) {
    if (dataSource == dataSource_) return;
    dataSource_ = std::move(dataSource);
    // The old source's rows end here, and the table stays without a source until showModel
    // attaches the new one. dataSource_ is already replaced at this point, so whatever the model
    // change below sets off asks the new source.
    if (tableView_) tableView_->setDataSource({});
    setModel(dataSource_ ? dataSource_->model() : nullptr);
}

Ref<LTTableViewDelegate> LTTableViewController::createDelegate() {
    auto self = this->self<LTTableViewController>();
    if (variableHeightRows_) return make<LTTableViewVarHeightDelegate>(self);
    return make<LTTableViewDelegate>(self);
}

void LTTableViewController::setVariableHeightRows(bool variable) {
    if (variable == variableHeightRows_) return;
    variableHeightRows_ = variable;
    // An empty delegate is what makes updateTableDelegate build a new one; a live delegate would
    // end that method early and keep the old kind of row heights.
    if (tableView_) tableView_->setDelegate({});
}

void LTTableViewController::updateTableDelegate() {
    // A table that already has a live delegate keeps it, so this can be called at every showModel.
    if (tableView().get()->delegate().lock()) return;
    // The table gets only a weak reference below, so the delegate has to be stored in the member;
    // held in a local alone, it could be gone when this method returns.
    tableDelegate_ = createDelegate();
    tableView_->setDelegate({});
    tableView_->setDelegate(Weak<UITableViewDelegate>(tableDelegate_));
}

// Going through setDataSource makes the interstitial source supply the model too.
void LTTableViewController::createInterstitialModel() { setDataSource(make<LTTableViewInterstitialDataSource>()); }

std::string LTTableViewController::defaultTitleForLoading() { return LTLocalizedString("Loading..."); }

bool LTTableViewController::canShowModel() {
    if (!dataSource_) return false;
    UITableView& table = *tableView();
    long sections = dataSource_->numberOfSectionsInTableView(table);
    if (sections == 0) return false;
    // Two or more sections count as content even when all are empty, while a lone section needs a
    // row: 2 sections without rows give true, 1 section without rows gives false.
    if (sections > 1) return true;
    return dataSource_->tableViewNumberOfRowsInSection(table, 0) > 0;
}

void LTTableViewController::showModel(bool show) {
    // The menu sits in a cell of the rows shown so far, so it is closed before the reload can
    // reuse that cell.
    hideMenu(true);
    if (show) {
        updateTableDelegate();
        tableView()->setDataSource(Weak<UITableViewDataSource>(dataSource_));
    } else {
        tableView()->setDataSource({});
    }
    tableView_->reloadData();
}

void LTTableViewController::showLoading(bool show) {
    if (!show) {
        setLoadingView(nullptr);
        return;
    }
    // Both tests are needed: a model that is loaded but has no rows still gets the notice, because
    // canShowModel is false for it.
    if (model()->isLoaded() && canShowModel()) return;
    std::string title = dataSource_ ? dataSource_->titleForLoading(false) : defaultTitleForLoading();
    // A data source that answers an empty title gets no loading notice, and a notice already in
    // the slot is left as it is.
    if (title.empty()) return;
    auto label = make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleWhiteBox, title);
    label->setBackgroundColor(tableView()->backgroundColor());
    setLoadingView(label);
}

void LTTableViewController::showError(bool show) {
    if (!show) {
        setErrorView(nullptr);
        return;
    }
    if (model()->isLoaded() && canShowModel()) return;
    // The model may carry no error here; a blank one with code 0 lets the data source still be
    // asked for its words.
    const Error error = modelError().value_or(Error("", 0));
    std::string title = dataSource_ ? dataSource_->titleForError(error) : std::string{};
    std::string subtitle = dataSource_ ? dataSource_->subtitleForError(error) : std::string{};
    Ref<UIImage> image = dataSource_ ? dataSource_->imageForError(&error) : nullptr;
    // The failure's message always replaces the data source's subtitle, but its title fills in
    // only where the data source gave none.
    if (contentLoadFailure_) {
        // A screen without a list yet has no data source to word it.
        if (title.empty()) title = LTDescriptionForError(error);
        subtitle = contentLoadFailure_->message;
    }
    if (!title.empty() || !subtitle.empty() || image) {
        auto notice = make<LTErrorView>(title, subtitle, image);
        notice->setBackgroundColor(tableView()->backgroundColor());
        if (contentLoadFailure_ && contentLoadFailure_->retry) {
            // The controller owns the notice and the notice owns this action, so a strong
            // reference would form a cycle and neither would be freed.
            Weak<LTTableViewController> weak = self<LTTableViewController>();
            notice->setAction(LTLocalizedString("Try Again"), [weak] {
                Ref<LTTableViewController> screen = weak.lock();
                // A second tap finds the failure already cleared and does nothing, so the request
                // is not sent twice.
                if (!screen || !screen->contentLoadFailure_) return;
                // The retry is moved out first because clearing the failure on the next step
                // destroys the object that holds it.
                std::function<void()> retry = std::move(screen->contentLoadFailure_->retry);
                // The notice goes while the request is sent again.
                screen->setContentLoadFailure(std::nullopt);
                if (retry) retry();
            });
        }
        setErrorView(notice);
    } else {
        setErrorView(nullptr);
    }
    tableView()->setDataSource({});
    tableView_->reloadData();
}

void LTTableViewController::setContentLoadFailure(std::optional<UIContentLoadFailure> failure) {
    // Clearing when no failure is stored must not go on, or it would wipe a model error that came
    // from the model's own loading.
    if (!failure && !contentLoadFailure_) return;
    contentLoadFailure_ = std::move(failure);
    // A new failure replaces the old notice rather than keep its words.
    if (contentLoadFailure_ && modelError()) setModelError(std::nullopt);
    // The failure is stored before the error is set, so a showError that follows from this already
    // finds its message and retry.
    setModelError(contentLoadFailure_ ? std::optional<Error>(contentLoadFailure_->error) : std::nullopt);
}

void LTTableViewController::showEmpty(bool show) {
    if (!show) {
        setEmptyView(nullptr);
        return;
    }
    // Without a data source all three stay blank: no notice is made, but the table is still
    // detached and emptied below.
    std::string title = dataSource_ ? dataSource_->titleForEmpty() : std::string{};
    std::string subtitle = dataSource_ ? dataSource_->subtitleForEmpty() : std::string{};
    Ref<UIImage> image = dataSource_ ? dataSource_->imageForEmpty() : nullptr;
    if (!title.empty() || !subtitle.empty() || image) {
        auto notice = make<LTErrorView>(title, subtitle, image);
        notice->setBackgroundColor(tableView()->backgroundColor());
        setEmptyView(notice);
    } else {
        setEmptyView(nullptr);
    }
    tableView()->setDataSource({});
    tableView_->reloadData();
}

void LTTableViewController::didLoadModel(bool firstTime) {
    LTModelViewController::didLoadModel(firstTime);
    if (dataSource_) dataSource_->tableViewDidLoadModel(*tableView());
}

void LTTableViewController::didShowModel(bool firstTime) {
    LTModelViewController::didShowModel(firstTime);
    // Only the first showing flashes the indicators, so later reloads do not.
    if (firstTime) tableView()->flashScrollIndicators();
}

void LTTableViewController::setEditing(bool editing, bool animated) {
    LTModelViewController::setEditing(editing, animated);
    tableView()->setEditing(editing, animated);
}

void LTTableViewController::viewWillAppear(bool animated) {
    LTModelViewController::viewWillAppear(animated);
    // The keyboard may have gone while another screen was on top, and the
    // screen may have been laid out again meanwhile.
    if (!LTIsKeyboardVisible()) giveBackKeyboardRoom();
    else placeTableForKeyboard();
    int orientation = currentOrientation();
    // Compares with the orientation at the last appearance, or at construction the first time. A
    // turn made while another screen was on top is noticed here, and the rows are laid out again.
    if (orientation != lastInterfaceOrientation_) {
        lastInterfaceOrientation_ = orientation;
        tableView()->reloadData();
    } else if (auto* table = dynamic_cast<LTTableView*>(tableView().get())) {
        // The link that led to another screen can still be lit on return; passing null puts it
        // out.
        table->setHighlightedLabel(nullptr);
        table->setShowShadows(showTableShadows_);
    }
    // A row that opened another screen is still selected on the way back. tableView_ can be used
    // directly, since either branch above has called tableView().
    if (auto selected = tableView_->indexPathForSelectedRow()) tableView_->deselectRowAtIndexPath(*selected, false);
}

void LTTableViewController::viewWillDisappear(bool animated) {
    LTModelViewController::viewWillDisappear(animated);
    hideMenu(true);
}

bool LTTableViewController::persistView(Dictionary& state) {
    state.set(kScrollOffsetKey, Value(static_cast<double>(tableView()->contentOffset().y)));
    return LTModelViewController::persistView(state);
}

void LTTableViewController::restoreView(const Dictionary& state) {
    const Value* saved = state.find(kScrollOffsetKey);
    // A missing or non-numeric entry leaves the table where it is.
    if (!saved || !saved->isNumber()) return;
    CGFloat offset = static_cast<CGFloat>(saved->doubleValue());
    if (offset == 0) return;
    UITableView& table = *tableView();
    // Never past the bottom, and never above the top either.
    CGFloat bottom = table.contentSize().height - table.bounds().size.height;
    // With content 1000 high in a table 480 high, bottom is 520, so a saved 700 becomes 520.
    // Content only 300 high gives a bottom of -180, which the outer max lifts to 0; the order of
    // min and max matters for that case.
    offset = std::max<CGFloat>(0, std::min(offset, bottom));
    table.setContentOffset(CGPointMake(0, offset));
}

// --- Overlay, notices and banner ---------------------------------------------

CGRect LTTableViewController::rectForOverlayView() {
    // Reads the member instead of calling tableView(), so asking for the rectangle never makes a
    // table.
    if (!tableView_) return CGRectZero;
    return lt::frameWithKeyboardSubtracted(*tableView_, 0);
}

// The result is in the coordinates of the table's superview and ignores scrolling. A table at y 0,
// 480 high, with a header 44 high gives y 44 and height 436.
CGRect LTTableViewController::rectBelowTableHeader() {
    CGRect frame = tableView()->frame();
    if (const Ref<UIView>& header = tableView()->tableHeaderView()) {
        const CGFloat height = header->frame().size.height;
        frame.origin.y += height;
        frame.size.height -= height;
    }
    return frame;
}

CGRect LTTableViewController::rectForBannerView() {
    CGRect frame = rectForOverlayView();
    // The banner takes the bottom 22 points of the overlay's area: an area from y 0, 480 high,
    // puts it at y 458.
    return CGRectMake(frame.origin.x, frame.origin.y + frame.size.height - kBannerViewHeight, frame.size.width,
                      kBannerViewHeight);
}

// Adding the overlay last puts it above the table. If the table has no superview, the overlay
// exists but is not put on screen.
void LTTableViewController::placeOverlayOverTable() {
    // Only over a table that sits in its superview as a plain subview.
    Ref<UIView> superview = tableView()->superview();
    if (!superview) return;
    const auto& siblings = superview->subviews();
    if (std::find(siblings.begin(), siblings.end(), tableView_) != siblings.end())
        superview->addSubview(tableOverlayView_);
}

void LTTableViewController::ensureOverlay() {
    if (tableOverlayView_) return;
    // The mask below leaves the height fixed, so layoutOverlayView has to set the frame again
    // whenever the table's height changes.
    tableOverlayView_ = make<UIView>(rectForOverlayView());
    tableOverlayView_->setAutoresizesSubviews(true);
    tableOverlayView_->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin));
    placeOverlayOverTable();
}

void LTTableViewController::addToOverlayView(const Ref<UIView>& view) {
    ensureOverlay();
    // Filling the bounds and stretching both ways lets a notice follow each new overlay frame
    // without being laid out by itself.
    view->setFrame(tableOverlayView_->bounds());
    view->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    tableOverlayView_->addSubview(view);
}

void LTTableViewController::resetOverlayView() {
    // Notices and banner share the overlay, so it goes only when its last subview has gone;
    // clearing a notice while a banner is up keeps it.
    if (tableOverlayView_ && tableOverlayView_->subviews().empty()) {
        tableOverlayView_->removeFromSuperview();
        tableOverlayView_ = nullptr;
    }
}

void LTTableViewController::layoutOverlayView() {
    if (tableOverlayView_) tableOverlayView_->setFrame(rectForOverlayView());
}

void LTTableViewController::layoutBannerView() {
    if (tableBannerView_) tableBannerView_->setFrame(rectForBannerView());
}

// The slot is one of the three notice members, passed by reference so the setters share this code.
// The old view leaves before the new one enters, and only an emptied slot may remove the overlay.
void LTTableViewController::replaceNotice(Ref<UIView>& slot, Ref<UIView> view) {
    if (view == slot) return;
    if (slot) slot->removeFromSuperview();
    slot = std::move(view);
    if (slot)
        addToOverlayView(slot);
    else
        resetOverlayView();
}

void LTTableViewController::setLoadingView(Ref<UIView> view) { replaceNotice(loadingView_, std::move(view)); }
void LTTableViewController::setErrorView(Ref<UIView> view) { replaceNotice(errorView_, std::move(view)); }
void LTTableViewController::setEmptyView(Ref<UIView> view) { replaceNotice(emptyView_, std::move(view)); }

void LTTableViewController::fadeOutView(const Ref<UIView>& view) {
    // Callers pass a reference to a member they overwrite straight afterwards, so the closures
    // need a reference of their own to keep the view alive until the fade ends.
    Ref<UIView> held = view;
    UIView::animateWithDuration(
        ltkDefaultTransitionDuration, [held] { held->setAlpha(0); }, [held](bool) { held->removeFromSuperview(); });
}

void LTTableViewController::setTableBannerViewAnimated(Ref<UIView> view, bool animated) {
    if (view == tableBannerView_) return;
    if (tableBannerView_) {
        if (animated)
            fadeOutView(tableBannerView_);
        else
            tableBannerView_->removeFromSuperview();
    }
    tableBannerView_ = std::move(view);
    if (!tableBannerView_) return;
    ensureOverlay();
    tableOverlayView_->addSubview(tableBannerView_);
    tableBannerView_->setFrame(rectForBannerView());
    // Touches pass the banner by, as it only shows something.
    tableBannerView_->setUserInteractionEnabled(false);
    if (animated) {
        CGRect rest = tableBannerView_->frame();
        // It starts one banner height lower and slides up to its resting place: with a rest at y
        // 458 it begins at y 480, just below the area.
        tableBannerView_->setFrame(CGRectOffset(rest, 0, kBannerViewHeight));
        Ref<UIView> banner = tableBannerView_;
        UIView::beginAnimations();
        UIView::setAnimationDuration(ltkDefaultTransitionDuration);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
        banner->setFrame(rest);
        UIView::commitAnimations();
    }
}

// The same overlay again is a no-op. A new one is sized before it is placed over the table, and
// null just takes the old one away.
void LTTableViewController::setTableOverlayViewAnimated(Ref<UIView> view, bool animated) {
    if (view == tableOverlayView_) return;
    if (tableOverlayView_) {
        if (animated)
            fadeOutView(tableOverlayView_);
        else
            tableOverlayView_->removeFromSuperview();
    }
    tableOverlayView_ = std::move(view);
    if (!tableOverlayView_) return;
    tableOverlayView_->setFrame(rectForOverlayView());
    placeOverlayOverTable();
}

void LTTableViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                                     double duration) {
    LTModelViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    placeTableForKeyboard();
}

void LTTableViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTModelViewController::didRotateFromInterfaceOrientation(from);
    // The order counts: the overlay's rectangle is worked out from the table, and the banner's
    // from the overlay's, so each step needs the one before it.
    placeTableForKeyboard();
    layoutOverlayView();
    layoutBannerView();
}

// --- Keyboard ----------------------------------------------------------------

void LTTableViewController::keyboardDidAppear(bool, CGRect bounds) {
    const CGRect frame = tableView()->frame();
    // The resting place is measured only at the first showing. When the keys come again at another
    // size the frame is already shortened, and measuring it would take the keys' height for a
    // margin.
    if (!keyboardRoom_) {
        const UIView* superview = tableView_->superviewPointer();
        const CGFloat outer = superview ? superview->bounds().size.height : CGRectGetMaxY(frame);
        keyboardRoom_ = KeyboardRoom{frame.origin.y, outer - CGRectGetMaxY(frame), frame.size.height, 0};
    }
    // Shown again at another size (another responder's input view, a turn),
    // the keys' new height replaces what was given before.
    keyboardRoom_->keys = bounds.size.height;
    placeTableForKeyboard();
    // Scrolling comes after the table has shrunk, since only then does its visible area end above
    // the keys.
    lt::scrollFirstResponderIntoView(*tableView_);
    layoutOverlayView();
    layoutBannerView();
}

void LTTableViewController::keyboardWillDisappear(bool, CGRect) {
    giveBackKeyboardRoom();
}

void LTTableViewController::placeTableForKeyboard() {
    if (!tableView_ || !keyboardRoom_) return;
    const KeyboardRoom& room = *keyboardRoom_;
    const UIView* superview = tableView_->superviewPointer();
    // With a superview 480 high, top 44 and bottom margin 0, the table rests at 436, and keys 216
    // high leave it 220. Turned to 320 high it rests at 276, and keys 300 high would give -24,
    // which is held at 0.
    const CGFloat resting = superview ? superview->bounds().size.height - room.top - room.bottomMargin
                                      : room.restingHeight;
    // Starting from the present frame keeps x and width as autoresizing left them; only the
    // vertical place is worked out here.
    CGRect frame = tableView_->frame();
    frame.origin.y = room.top;
    // Keys taller than the room there is leave the table empty, never
    // turned inside out above its place.
    frame.size.height = std::max<CGFloat>(0, resting - room.keys);
    tableView_->setFrame(frame);
}

void LTTableViewController::giveBackKeyboardRoom() {
    // Only what was given is taken back: a table made while the keyboard
    // was already up never gave any. It rests where it rested before the
    // keys came, measured in the screen as it is now, so neither a turn
    // while they were up nor a screen laid out again meanwhile (the room
    // taken while another screen covered this one, whose keys show to
    // every screen that follows them) leaves it short or past the bottom.
    if (!tableView_ || !keyboardRoom_) return;
    // With the keys at 0 the same calculation yields the full resting height. The record is
    // dropped only afterwards, because placeTableForKeyboard does nothing without it.
    keyboardRoom_->keys = 0;
    placeTableForKeyboard();
    keyboardRoom_.reset();
}

void LTTableViewController::keyboardDidDisappear(bool, CGRect) {
    // The table has already grown back when the keys began to leave; overlay and banner follow
    // once they are gone.
    layoutOverlayView();
    layoutBannerView();
}

// --- Cell menu ---------------------------------------------------------------

void LTTableViewController::showMenuForCell(Ref<UIView> menu, Ref<UITableViewCell> cell, bool animated) {
    // Closing the earlier menu first moves its cell's content back; once menuCell_ is overwritten,
    // that cell could no longer be reached.
    hideMenu(true);
    menuView_ = std::move(menu);
    menuCell_ = std::move(cell);
    const Ref<UIView>& content = menuCell_->contentView();
    // At index 0 the menu lies beneath the cell's own content and is uncovered as that slides
    // away.
    content->insertSubviewAtIndex(menuView_, 0);
    if (animated) {
        UIView::beginAnimations();
        UIView::setAnimationDuration(ltkDefaultFastTransitionDuration);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseIn);
    }
    // Everything but the menu moves left by the full width: in a cell 320 wide, a label at x 10
    // goes to -310. hideMenu adds the same width back. The loop runs over a copy of the list, so
    // changes to the subviews cannot disturb it.
    CGFloat width = content->frame().size.width;
    for (const Ref<UIView>& view : std::vector<Ref<UIView>>(content->subviews()))
        if (view != menuView_) view->setFrame(CGRectOffset(view->frame(), -width, 0));
    if (animated) UIView::commitAnimations();
}

void LTTableViewController::hideMenu(bool animated) {
    if (!menuView_) return;
    Ref<UIView> menu = menuView_;
    const Ref<UIView>& content = menuCell_->contentView();
    if (animated) {
        UIView::beginAnimations();
        UIView::setAnimationDuration(ltkDefaultFastTransitionDuration);
        // The menu stays beneath until the content has slid back over it. The closure holds its
        // own reference, as the member is emptied before the animation ends.
        UIView::setAnimationDidStopSelector([menu](const std::string&, bool, void*) { menu->removeFromSuperview(); });
    }
    CGFloat width = content->frame().size.width;
    for (const Ref<UIView>& view : std::vector<Ref<UIView>>(content->subviews()))
        if (view != menu) view->setFrame(CGRectOffset(view->frame(), width, 0));
    if (animated)
        UIView::commitAnimations();
    else
        menu->removeFromSuperview();
    // Emptied at once, even while the animation runs, so a second call returns early and does not
    // move the content by another width.
    menuView_ = nullptr;
    menuCell_ = nullptr;
}

// --- Selection ---------------------------------------------------------------

void LTTableViewController::didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath) {
    // A linked item's own URL was already opened by the table delegate;
    // opening it here too pushed every row's screen twice. Only an object
    // the URL map has an address for opens here.
    if (!object) return;
    // An object without an address gives an empty string, and its selection opens nothing.
    if (std::string URL = LTURLValue(object); !URL.empty()) LTOpenURL(URL);
}

bool LTTableViewController::shouldOpenURL(const std::string&) { return true; }

// --- Row changes -------------------------------------------------------------

void LTTableViewController::modelDidUpdateObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) {
    // The three model callbacks differ only in the kind of change. Each builds a path of two
    // steps, section and row, so row 3 of section 0 arrives as (0, 3).
    modelDidChangeObject(model, object, NSIndexPath::indexPathForRow(path.row, path.section), RowChange::Update);
}

void LTTableViewController::modelDidInsertObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) {
    modelDidChangeObject(model, object, NSIndexPath::indexPathForRow(path.row, path.section), RowChange::Insert);
}

void LTTableViewController::modelDidDeleteObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) {
    modelDidChangeObject(model, object, NSIndexPath::indexPathForRow(path.row, path.section), RowChange::Delete);
}

void LTTableViewController::modelDidChangeObject(LTModel& model, const Ref<Object>& object, NSIndexPath path,
                                                 RowChange change) {
    if (!isOwnModel(model)) return;
    // With the screen away or the rows not showing there is nothing to animate, so the whole state
    // is refreshed instead. This also covers a first row arriving while the empty notice is up.
    if (!isViewAppearing() || !isShowingModel()) {
        refresh();
        return;
    }
    if (!dataSource_) return;
    UITableView& table = *tableView();
    // The data source answers which path to animate, and it may differ from the model's. It is
    // asked before the table changes, so it can bring its own rows up to date first.
    std::optional<NSIndexPath> animated;
    switch (change) {
    case RowChange::Update: animated = dataSource_->tableViewWillUpdateObjectAtIndexPath(table, object, path); break;
    case RowChange::Insert: animated = dataSource_->tableViewWillInsertObjectAtIndexPath(table, object, path); break;
    case RowChange::Delete: animated = dataSource_->tableViewWillRemoveObjectAtIndexPath(table, object, path); break;
    }
    // No path means the change cannot be animated, and a full reload takes its place.
    if (!animated) {
        table.reloadData();
        return;
    }
    // The length of the answer picks the target: one step is a whole section, two steps are a row.
    // Inserting the first object of a new section can thus be answered with the section alone.
    if (animated->length() == 1) {
        std::vector<long> sections{animated->section};
        switch (change) {
        case RowChange::Update: table.reloadSections(sections, kInsertAnimation); break;
        case RowChange::Insert: table.insertSections(sections, kInsertAnimation); break;
        case RowChange::Delete: table.deleteSections(sections, kDeleteAnimation); break;
        }
    } else if (animated->length() == 2) {
        std::vector<NSIndexPath> rows{*animated};
        switch (change) {
        case RowChange::Update: table.reloadRowsAtIndexPaths(rows, kInsertAnimation); break;
        case RowChange::Insert:
            table.insertRowsAtIndexPaths(rows, kInsertAnimation);
            // Position None scrolls only as far as needed to bring the new row into view.
            table.scrollToRowAtIndexPath(*animated, UITableViewScrollPositionNone, false);
            break;
        case RowChange::Delete: table.deleteRowsAtIndexPaths(rows, kDeleteAnimation); break;
        }
    }
    // Reached only after the animated path; the refresh and full reload cases have returned above.
    invalidateView();
}

} // namespace zd
