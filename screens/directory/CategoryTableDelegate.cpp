#include "screens/directory/CategoryTableDelegate.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/views/LTImageView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/directory/CategoryTableItem.h"
#include "screens/directory/CategoryTableViewController.h"

namespace zd {

namespace {

void openForum(CategoryTableItem& item, UITableViewCell* cell) {
    const Dictionary& query = *item.query();
    DataManager& data = *DataManager::sharedDataManager();
    const std::int64_t forumID = query["forumID"].integerValue();
    const Value& address = query["forumURL"];

    // A login kept for the forum's old address is not the new site's. It is
    // deleted on the keychain's own thread, before the forum's screen reads
    // its login there.
    const Value stored = data.getForumInfoForForumID(forumID);
    if (stored.isDictionary() && stored["forumURL"].stringValue() != address.stringValue())
        data.credentials().clearForumCredentialsInBackground({std::to_string(forumID)}, nullptr);

    Value icon;
    if (auto* row = dynamic_cast<CategoryTableItemCell*>(cell))
        if (const Ref<UIImage>& image = row->catIcon()->image())
            if (std::optional<Data> png = UIImagePNGRepresentation(image)) icon = Value(std::move(*png));
    data.cacheForumInfo(forumID, query["forumName"], address, query["favs"], icon);
    data.setExitURL(std::string{query["parentURL"].stringValue()});
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(item.URL())->applyAnimated(true));
}

} // namespace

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
