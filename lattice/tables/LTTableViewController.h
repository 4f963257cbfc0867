// LTTableViewController: the base of every list screen.
//
// It owns a table, a data source (from which it takes its model) and a
// table delegate it makes itself. While the model loads, fails or has no
// rows, a notice covers the table from an overlay and the table has no
// data source, so no stale rows show under it; a reload over rows shows
// no notice. It slides a banner over the table's bottom edge and a menu
// out from under a cell, keeps its scroll position in a saved state, and
// animates rows when the model reports single changes. A screen whose
// content request failed for good (setContentLoadFailure) shows the error
// notice with the failure's sentence and "Try Again" while it has no rows.
#pragma once

#include "lattice/tables/LTModelViewController.h"
#include "platform/ui/UIContentLoadFailure.h"
#include "platform/ui/UITableView.h"

#include <optional>

namespace zd {

class LTTableViewDataSource;
class LTTableViewDelegate;

class LTTableViewController : public LTModelViewController, public UIContentLoadFailureDisplay {
public:
    static constexpr CGFloat kBannerViewHeight = 22;
    static constexpr const char* kScrollOffsetKey = "scrollOffsetY";

    explicit LTTableViewController(UITableViewStyle style = UITableViewStylePlain);
    ~LTTableViewController() override;

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    // Made on first use, over the view's bounds.
    const Ref<UITableView>& tableView();
    void setTableView(Ref<UITableView> tableView);
    const Ref<LTTableViewDataSource>& dataSource() const { return dataSource_; }
    // A new data source becomes the model (its model, or itself).
    void setDataSource(Ref<LTTableViewDataSource> dataSource);
    const Ref<LTTableViewDelegate>& tableDelegate() const { return tableDelegate_; }

    UITableViewStyle tableViewStyle() const { return tableViewStyle_; }
    // Counts only before the table is made.
    void setTableViewStyle(UITableViewStyle style) { tableViewStyle_ = style; }
    bool variableHeightRows() const { return variableHeightRows_; }
    // Takes effect at the next showModel, which makes a delegate to match.
    void setVariableHeightRows(bool variable);
    bool showTableShadows() const { return showTableShadows_; }
    void setShowTableShadows(bool show) { showTableShadows_ = show; }

    const Ref<UIView>& loadingView() const { return loadingView_; }
    void setLoadingView(Ref<UIView> view);
    const Ref<UIView>& errorView() const { return errorView_; }
    void setErrorView(Ref<UIView> view);
    const Ref<UIView>& emptyView() const { return emptyView_; }
    void setEmptyView(Ref<UIView> view);
    const Ref<UIView>& tableOverlayView() const { return tableOverlayView_; }
    void setTableOverlayView(Ref<UIView> view) { tableOverlayView_ = std::move(view); }
    void setTableOverlayViewAnimated(Ref<UIView> view, bool animated);
    const Ref<UIView>& tableBannerView() const { return tableBannerView_; }
    void setTableBannerView(Ref<UIView> view) { setTableBannerViewAnimated(std::move(view), true); }
    void setTableBannerViewAnimated(Ref<UIView> view, bool animated);

    virtual CGRect rectForOverlayView();
    virtual CGRect rectForBannerView();
    // The table's frame below its header view: an overlay there leaves the
    // header (a page strip, a search bar) in view to lead on.
    CGRect rectBelowTableHeader();

    // LTBaseViewController:
    // The notices over the table and the banner under it take the table's
    // new size; an overlay follows only in width by itself. A table that
    // made room for the keys makes it again in the turned screen.
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    const Ref<UIView>& menuView() const { return menuView_; }
    void showMenuForCell(Ref<UIView> menu, Ref<UITableViewCell> cell, bool animated);
    void hideMenu(bool animated);

    // Opens the object's URL when it has one.
    virtual void didSelectObjectAtIndexPath(const Ref<Object>& object, NSIndexPath indexPath);
    // Screens veto or divert a row's URL here.
    virtual bool shouldOpenURL(const std::string& URL);
    virtual void didBeginDragging() { hideMenu(true); }
    virtual void didEndDragging() {}

    bool canShowModel() override;
    // UIContentLoadFailureDisplay:
    void setContentLoadFailure(std::optional<UIContentLoadFailure> failure) override;
    const std::optional<UIContentLoadFailure>& contentLoadFailure() const { return contentLoadFailure_; }
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;

    void modelDidUpdateObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) override;
    void modelDidInsertObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) override;
    void modelDidDeleteObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) override;
    // As the model's, but with an index path of any length (for tests and
    // data sources that answer sections).
    enum class RowChange { Update, Insert, Delete };
    void modelDidChangeObject(LTModel& model, const Ref<Object>& object, NSIndexPath path, RowChange change);

    std::string defaultTitleForLoading();

protected:
    virtual Ref<LTTableViewDelegate> createDelegate();
    void createInterstitialModel() override;
    void showModel(bool show) override;
    void showLoading(bool show) override;
    void showError(bool show) override;
    void showEmpty(bool show) override;
    void didLoadModel(bool firstTime) override;
    void didShowModel(bool firstTime) override;

    void keyboardDidAppear(bool animated, CGRect bounds) override;
    void keyboardWillDisappear(bool animated, CGRect bounds) override;
    void keyboardDidDisappear(bool animated, CGRect bounds) override;

    void addToOverlayView(const Ref<UIView>& view);
    void resetOverlayView();
    void layoutOverlayView();
    void layoutBannerView();
    void fadeOutView(const Ref<UIView>& view);

private:
    void updateTableDelegate();
    void replaceNotice(Ref<UIView>& slot, Ref<UIView> view);
    void ensureOverlay();
    void placeOverlayOverTable();
    void giveBackKeyboardRoom();
    void placeTableForKeyboard();

    Ref<UITableView> tableView_;
    // While the table makes room for the keys: where it rests without them,
    // as its distances from its superview's top and bottom edges (a turn or
    // a new screen size keeps those and changes the height), and the height
    // the keys take. Kept apart from the frame, which autoresizing bends
    // out of shape once the keys take more than the room left (a date
    // picker in landscape) and which a turn changes while they are up.
    struct KeyboardRoom {
        CGFloat top = 0, bottomMargin = 0, restingHeight = 0, keys = 0;
    };
    std::optional<KeyboardRoom> keyboardRoom_;
    Ref<UIView> tableBannerView_, tableOverlayView_;
    Ref<UIView> loadingView_, errorView_, emptyView_;
    Ref<UIView> menuView_;
    Ref<UITableViewCell> menuCell_;
    UITableViewStyle tableViewStyle_;
    int lastInterfaceOrientation_;
    bool variableHeightRows_ = false;
    bool showTableShadows_ = false;
    Ref<LTTableViewDataSource> dataSource_;
    Ref<LTTableViewDelegate> tableDelegate_;
    std::optional<UIContentLoadFailure> contentLoadFailure_;
};

} // namespace zd
