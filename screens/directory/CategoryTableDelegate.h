// CategoryTableDelegate: taps and pulls on the forum directory's lists.
//
// A tapped forum is stored in the forum store (with the icon its row shows,
// and the favourites it already had) before its tab bar opens; the
// directory page becomes the forum's way back. When the directory gives a
// stored forum another address, the login stored for it belonged to the old
// site: it is left behind (never offered to the new address) and its
// deletion asked, and the forum opens at once; one the keyring keeps is
// told of when the keyring answers. A tapped category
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
};

} // namespace zd
