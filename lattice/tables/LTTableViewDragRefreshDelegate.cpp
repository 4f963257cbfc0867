/*
 * Links dragging the table to reloading a model, and shows that model's progress in a header above
 * the rows. The constructor places the header out of sight and registers a watcher with the model.
 * Scrolling changes the header's prompt, a long enough pull starts the load, and the model's
 * callbacks come back through the watcher to open the top inset and close it again. The destructor
 * unregisters the watcher, since the model may outlive the delegate.
 */
#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/tables/LTTableHeaderDragRefreshView.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace zd {

// The model's list takes weak links, and the delegate cannot give one to itself while still being
// constructed, so this separately owned object stands in. Its plain reference stays valid because
// the delegate owns it, and forwarding to virtual methods lets subclasses override the responses.
class LTTableViewDragRefreshDelegate::Watcher : public Object, public LTModelDelegate {
public:
    explicit Watcher(LTTableViewDragRefreshDelegate& owner) : owner_(owner) {}
    void modelDidStartLoad(LTModel& model) override { owner_.modelDidStartLoad(model); }
    void modelDidFinishLoad(LTModel& model) override { owner_.modelDidFinishLoad(model); }
    void modelDidFailLoadWithError(LTModel& model, const Error& error) override {
        owner_.modelDidFailLoadWithError(model, error);
    }
    void modelDidCancelLoad(LTModel& model) override { owner_.modelDidCancelLoad(model); }

private:
    LTTableViewDragRefreshDelegate& owner_;
};

// The controller must already be able to supply its table, which is used here without a null
// check.
LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate(const Ref<LTTableViewController>& controller)
    : LTTableViewVarHeightDelegate(controller), watcher_(make<Watcher>(*this)) {
    const Ref<UITableView>& table = controller->tableView();
    tableView_ = table;
    CGRect bounds = table->bounds();
    // For a table of 320 by 480 the frame is (0, -480, 320, 480), so its bottom edge meets the
    // first row at y = 0.
    headerView_ = make<LTTableHeaderDragRefreshView>(
        CGRectMake(0, -bounds.size.height, bounds.size.width, bounds.size.height), true);
    headerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    headerView_->setBackgroundColor(LTSheet().tableRefreshHeaderBackgroundColor());
    headerView_->setStatus(LTTableHeaderDragRefreshPullToReload);
    table->addSubview(headerView_);

    model_ = controller->model();
    if (model_) {
        model_->delegates().push_back(Weak<LTModelDelegate>(watcher_));
        if (auto* timed = dynamic_cast<LTURLRequestModel*>(model_.get()); timed && timed->loadedTime())
            headerView_->setUpdateDate(timed->loadedTime());
    }
}

LTTableViewDragRefreshDelegate::~LTTableViewDragRefreshDelegate() {
    if (!model_) return;
    LTModelDelegate* watcher = watcher_.get();
    // Also sweeps out links whose delegates are already gone.
    std::erase_if(model_->delegates(), [watcher](const Weak<LTModelDelegate>& link) {
        auto delegate = link.lock();
        return !delegate || delegate.get() == watcher;
    });
}

void LTTableViewDragRefreshDelegate::scrollViewDidScroll(UIScrollView& scrollView) {
    // Comes before the early return so that an open menu is hidden even during a load or when no
    // finger is dragging.
    LTTableViewVarHeightDelegate::scrollViewDidScroll(scrollView);
    if (!scrollView.isDragging() || (model_ && model_->isLoading())) return;
    CGFloat y = scrollView.contentOffset().y;
    // Pulling down makes the offset negative: -30 asks for a longer pull and -80 offers the
    // release. At exactly -65, or from 0 upwards, the status stays as it was.
    if (y > kRefreshDeltaY && y < 0)
        headerView_->setStatus(LTTableHeaderDragRefreshPullToReload);
    else if (y < kRefreshDeltaY)
        headerView_->setStatus(LTTableHeaderDragRefreshReleaseToReload);
}

void LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    LTTableViewVarHeightDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    // A release at -64 stops here, while -65 or -80 goes on to reload. A load already running is
    // not started twice.
    if (scrollView.contentOffset().y > kRefreshDeltaY || (model_ && model_->isLoading())) return;
    // Posted even without a model, so that listeners can do the reloading themselves.
    NotificationCenter::defaultCenter().post(kLTDragRefreshTableReloadNotification);
    if (model_) model_->load(LTURLRequestCachePolicyNetwork, false);
}

// Answers any load of the watched model, not just one started by a pull. The top inset of 60 lets
// the table rest with that much of the header showing.
void LTTableViewDragRefreshDelegate::modelDidStartLoad(LTModel&) {
    headerView_->setStatus(LTTableHeaderDragRefreshLoading);
    auto table = tableView_.lock();
    if (!table) return;
    UIView::beginAnimations();
    UIView::setAnimationDuration(ltkDefaultFastTransitionDuration);
    table->setContentInset(UIEdgeInsetsMake(kHeaderVisibleHeight, 0, 0, 0));
    UIView::commitAnimations();
}

// Common ending for finished, failed and cancelled loads. It sets all four insets to zero and does
// not bring back values from before the load.
void LTTableViewDragRefreshDelegate::settle(double duration) {
    headerView_->setStatus(LTTableHeaderDragRefreshPullToReload);
    auto table = tableView_.lock();
    if (!table) return;
    UIView::beginAnimations();
    UIView::setAnimationDuration(duration);
    table->setContentInset(UIEdgeInsetsMake(0, 0, 0, 0));
    UIView::commitAnimations();
}

void LTTableViewDragRefreshDelegate::modelDidFinishLoad(LTModel& model) {
    settle(ltkDefaultTransitionDuration);
    auto* timed = dynamic_cast<LTURLRequestModel*>(&model);
    // A model that records its load time supplies the date shown; for others the present moment is
    // used. Failed and cancelled loads leave the previous date standing.
    if (timed)
        headerView_->setUpdateDate(timed->loadedTime());
    else
        headerView_->setCurrentDate();
}

void LTTableViewDragRefreshDelegate::modelDidFailLoadWithError(LTModel&, const Error&) {
    settle(ltkDefaultTransitionDuration);
}

void LTTableViewDragRefreshDelegate::modelDidCancelLoad(LTModel&) { settle(ltkDefaultTransitionDuration); }

} // namespace zd
