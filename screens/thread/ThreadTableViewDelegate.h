// ThreadTableViewDelegate: the thread view's table delegate. A tap on a
// post's header opens or closes its bar of actions; a tap on its body
// closes an open bar, or else opens the single-post view (not for a
// conversation, a tapped link, or an add-on too old to have it). A pull
// of 65 points or more asks the screen to load its page again.
//
// The view a touch lands on is kept from the touch's start, because the
// table selects the row before it reports the touch's end.
#pragma once

#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

namespace zd {

class ThreadTableViewDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;

    void tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;
    void tableViewTouchesEnded(UITableView& tableView, const UITouchSet& touches, UIEvent* event) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    // The post's header or body the last touch landed on, if any.
    Ref<UIView> tapped() const { return tapped_.lock(); }

private:
    Weak<UIView> tapped_;
};

} // namespace zd
