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

namespace {

// What the directory gives of a tapped forum, kept while the keyring is
// asked about its old login.
struct TappedForum {
    std::int64_t forumID = 0;
    Dictionary query;
    Value icon;
    std::string URL;
};

void storeAndOpen(const TappedForum& forum, bool open) {
    DataManager& data = *DataManager::sharedDataManager();
    const Dictionary& query = forum.query;
    data.cacheForumInfo(forum.forumID, query["forumName"], query["forumURL"], query["favs"], forum.icon);
    if (!open) return;
    data.setExitURL(std::string{query["parentURL"].stringValue()});
    LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(forum.URL)->applyAnimated(true));
}

} // namespace

void CategoryTableDelegate::openForum(CategoryTableItem& item, UITableViewCell* cell) {
    TappedForum forum{(*item.query())["forumID"].integerValue(), *item.query(), Value(), item.URL()};
    if (auto* row = dynamic_cast<CategoryTableItemCell*>(cell))
        if (const Ref<UIImage>& image = row->catIcon()->image())
            if (std::optional<Data> png = UIImagePNGRepresentation(image)) forum.icon = Value(std::move(*png));

    DataManager& data = *DataManager::sharedDataManager();
    const Value stored = data.getForumInfoForForumID(forum.forumID);
    if (!stored.isDictionary() || stored["forumURL"].stringValue() == forum.query["forumURL"].stringValue()) {
        storeAndOpen(forum, /*open=*/true);
        return;
    }
    // A login kept for the forum's old address is not the new site's. The
    // new address is stored only once the keyring has answered its
    // deletion: a login the keyring kept is left behind first, so that no
    // reader ever finds it beside the new address. Taps wait meanwhile.
    forumOnItsWay_ = true;
    Weak<CategoryTableDelegate> weak = weakSelf<CategoryTableDelegate>();
    const std::string forumID = std::to_string(forum.forumID);
    data.credentials().clearForumCredentialsInBackground(
        {forumID}, [weak, forumID, forum = std::move(forum)](const KeychainClearResult& result) {
            if (!result.clearedEverything()) {
                DataManager::sharedDataManager()->credentials().leaveLoginBehind(forumID);
                tellWhatTheMoveLeft(result);
            }
            Ref<CategoryTableDelegate> me = weak.lock();
            if (me) me->forumOnItsWay_ = false;
            // A directory the person has left opens nothing by itself.
            storeAndOpen(forum, /*open=*/me && me->controller());
        });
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
        if (forumOnItsWay_) return;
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
