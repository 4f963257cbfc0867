#include "screens/directory/CategoryTableDelegate.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/views/LTImageView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "screens/account/KeychainNotices.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/directory/CategoryTableViewController.h"

namespace zd {

void CategoryTableDelegate::openForum(CategoryTableItem& item, UITableViewCell* cell) {
    const Dictionary& query = *item.query();
    const std::int64_t forumID = query["forumID"].integerValue();
    Value icon;
    if (auto* row = dynamic_cast<CategoryTableItemCell*>(cell))
        if (const Ref<UIImage>& image = row->catIcon()->image())
            if (std::optional<Data> png = UIImagePNGRepresentation(image)) icon = Value(std::move(*png));

    DataManager& data = *DataManager::sharedDataManager();
    const Value stored = data.getForumInfoForForumID(forumID);
    if (stored.isDictionary() && stored["forumURL"].stringValue() != query["forumURL"].stringValue()) {
        // A login kept for the forum's old address is not the new site's.
        // It is left behind before anything else, so that no read ever
        // finds it beside the new address, and the forum opens at once; the
        // deletion takes the mark back when it clears everything, and a
        // login the keyring keeps is told of whenever the keyring answers.
        const std::string movedID = std::to_string(forumID);
        data.credentials().leaveLoginBehind(movedID);
        data.credentials().clearForumCredentialsInBackground({movedID}, tellWhatTheMoveLeft);
    }
    data.cacheForumInfo(forumID, query["forumName"], query["forumURL"], query["favs"], icon);
    data.setExitURL(std::string{query["parentURL"].stringValue()});
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(item.URL())->applyAnimated(true));
}

void CategoryTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<LTTableViewController> controller = this->controller();
    Ref<Object> object = objectAt(tableView, indexPath);
    auto item = std::dynamic_pointer_cast<CategoryTableItem>(object);
    if (!item) {
        // Button rows act through their buttons.
        if (std::dynamic_pointer_cast<ButtonTableItem>(object)) tableView.deselectRowAtIndexPath(indexPath, true);
        if (controller) controller->didSelectObjectAtIndexPath(object, indexPath);
        return;
    }
    if (item->URL().empty() || !controller || !controller->shouldOpenURL(item->URL())) return;
    if (item->isForum()) {
        openForum(*item, tableView.cellForRowAtIndexPath(indexPath).get());
    } else {
        LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(item->URL())
                                                    ->applyAnimated(true)
                                                    ->applyQuery(Dictionary{{"title", item->catName()}}));
    }
    controller->didSelectObjectAtIndexPath(object, indexPath);
}

std::optional<CGFloat> CategoryTableDelegate::tableViewHeightForHeaderInSection(UITableView&, long) { return 0; }

void CategoryTableDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    const bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (!pulled) return;
    auto screen = std::dynamic_pointer_cast<CategoryTableViewController>(controller());
    if (screen && !screen->request()) screen->reloadPressed();
}

} // namespace zd
