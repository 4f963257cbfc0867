// CategoryTableDelegate: taps and pulls on the forum directory's lists.
//
// A tapped forum is stored in the forum store (with the icon its row shows,
// and the favourites it already had) before its tab bar opens; the
// directory page becomes the forum's way back. When the directory gives a
// stored forum another address, the login stored for it is deleted first:
// it belonged to the old site. One the keyring keeps is left behind (never
// offered to the new address) and the person is told. A tapped category
// opens with its name as title. Releasing a pull of 65 points asks the
// screen to reload.
#pragma once

#include "lattice/tables/LTTableViewDragRefreshDelegate.h"

namespace zd {

class CategoryTableItem;

class CategoryTableDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;

    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView& tableView, long section) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

private:
    void openForum(CategoryTableItem& item, UITableViewCell* cell);

    // A moved forum's old login is being deleted; the forum opens after.
    bool forumOnItsWay_ = false;
};

} // namespace zd
