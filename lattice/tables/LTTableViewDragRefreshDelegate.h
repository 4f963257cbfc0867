// LTTableViewDragRefreshDelegate: a table delegate with pull-to-refresh.
//
// It puts the refresh header above the first row and watches the model its
// controller had when the delegate was made (a data source installed
// later does not change it). Releasing a pull at 65 points or more posts
// "DragRefreshTableReload" and reloads that model from the network; while
// it loads the table keeps the header in view. Screens whose data sources
// load nothing themselves reload in their own subclass.
#pragma once

#include "lattice/network/LTModel.h"
#include "lattice/tables/LTTableViewDelegate.h"

namespace zd {

class LTTableHeaderDragRefreshView;

inline constexpr const char* kLTDragRefreshTableReloadNotification = "DragRefreshTableReload";

class LTTableViewDragRefreshDelegate : public LTTableViewVarHeightDelegate {
public:
    static constexpr CGFloat kRefreshDeltaY = -65;
    static constexpr CGFloat kHeaderVisibleHeight = 60;

    explicit LTTableViewDragRefreshDelegate(const Ref<LTTableViewController>& controller);
    ~LTTableViewDragRefreshDelegate() override;

    const Ref<LTTableHeaderDragRefreshView>& headerView() const { return headerView_; }
    const Ref<LTModel>& model() const { return model_; }

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    virtual void modelDidStartLoad(LTModel& model);
    virtual void modelDidFinishLoad(LTModel& model);
    virtual void modelDidFailLoadWithError(LTModel& model, const Error& error);
    virtual void modelDidCancelLoad(LTModel& model);

private:
    class Watcher;
    void settle(double duration);

    // The model's weak link points here; it goes with the delegate.
    Ref<Watcher> watcher_;
    Ref<LTTableHeaderDragRefreshView> headerView_;
    Ref<LTModel> model_;
    Weak<UITableView> tableView_;
};

} // namespace zd
