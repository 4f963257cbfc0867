// LTTableViewDelegate: the table framework's answer to a table's delegate
// questions on behalf of a table screen controller.
//
// A tap opens the row's URL (when the controller lets it), else sends the
// row's action, and a "more" row pages the model. Section headers of plain
// tables are drawn by LTTableHeaderView when the style sheet tints them.
// The shared loader queue is held while the user scrolls, so that images
// load once the list is at rest; a delegate that goes mid-drag lets it go.
// The var-height delegates size each row through the row's cell class.
#pragma once

#include "lattice/tables/LTTableView.h"
#include "platform/ui/UITableView.h"

#include <map>
#include <string>

namespace zd {

class LTTableHeaderView;
class LTTableViewController;

class LTTableViewDelegate : public Object, public UITableViewDelegate, public LTTableViewTouchDelegate {
public:
    explicit LTTableViewDelegate(const Ref<LTTableViewController>& controller);
    ~LTTableViewDelegate() override;

    // Not held: the controller owns the delegate.
    Ref<LTTableViewController> controller() const { return controller_.lock(); }

    Ref<UIView> tableViewViewForHeaderInSection(UITableView& tableView, long section) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    bool scrollViewShouldScrollToTop(UIScrollView& scrollView) override;
    void scrollViewDidScrollToTop(UIScrollView& scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;

protected:
    Ref<Object> objectAt(UITableView& tableView, NSIndexPath indexPath);

private:
    void suspendQueue();
    void resumeQueue();
    void hideMenu();

    Weak<LTTableViewController> controller_;
    std::map<std::string, Ref<LTTableHeaderView>> headers_;
    // Whether this delegate holds the queue, so it can let it go when it goes.
    bool suspendedQueue_ = false;
};

class LTTableViewVarHeightDelegate : public LTTableViewDelegate {
public:
    using LTTableViewDelegate::LTTableViewDelegate;
    // The row object's cell class measures the row.
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};

class LTTableViewGroupedVarHeightDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;
};

class LTTableViewPlainDelegate : public LTTableViewDelegate {
public:
    using LTTableViewDelegate::LTTableViewDelegate;
};

class LTTableViewPlainVarHeightDelegate : public LTTableViewVarHeightDelegate {
public:
    using LTTableViewVarHeightDelegate::LTTableViewVarHeightDelegate;
};

} // namespace zd
