#include "screens/thread/ThreadTableViewDelegate.h"

#include "core/state/DataManager.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITouch.h"
#include "screens/thread/PostRowActions.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"

namespace zd {

namespace {

bool isHeader(const UIView& view) {
    return view.tag() == PostTableItemCell::kHeaderTag || view.tag() == PostTableItemCell::kSelectedHeaderTag;
}

// Whether the touch that selected the row lit a link the table opens.
bool launchesLink(UITableView& tableView) {
    auto* table = dynamic_cast<LTTableView*>(&tableView);
    if (!table) return false;
    if (table->launchingURL()) return true;
    const Ref<LTStyledTextLabel>& label = table->highlightedLabel();
    return label && label->highlightedNode();
}

} // namespace

void ThreadTableViewDelegate::tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches, UIEvent* event) {
    LTTableViewDragRefreshDelegate::tableViewTouchesBegan(tableView, touches, event);
    // A link opened by an earlier touch says nothing of this one.
    if (auto* table = dynamic_cast<LTTableView*>(&tableView)) table->setLaunchingURL(false);
    tapped_.reset();
    if (touches.empty()) return;
    if (Ref<UIView> view = touches.front()->view();
        view && (isHeader(*view) || view->tag() == PostTableItemCell::kBodyTag))
        tapped_ = view;
}

void ThreadTableViewDelegate::tableViewTouchesEnded(UITableView&, const UITouchSet&, UIEvent*) {
    // The row, if any, has been selected by now.
    tapped_.reset();
}

void ThreadTableViewDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<LTTableViewController> screen = controller();
    const bool launching = launchesLink(tableView);
    LTTableViewDragRefreshDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    Ref<UIView> tapped = std::exchange(tapped_, {}).lock();
    if (tapped && indexPath.length() == 2) {
        auto cell = std::dynamic_pointer_cast<PostTableItemCell>(tableView.cellForRowAtIndexPath(indexPath));
        Ref<Object> object = objectAt(tableView, indexPath);
        if (isHeader(*tapped)) {
            if (cell) cell->toggleButtonBar();
        } else if (cell && cell->buttonBarUp()) {
            cell->toggleButtonBar();
        } else if (auto post = std::dynamic_pointer_cast<PostTableItem>(object); post && !launching && screen) {
            auto* actions = dynamic_cast<PostRowActions*>(screen.get());
            const bool conversation = actions && actions->threadType() == 2;
            const Ref<DataManager>& data = DataManager::sharedDataManager();
            if (!conversation && data->featureSupported("1.6.0", "1.2.0", "1.0.0", "1.0.0", "1.0.0")) {
                const std::string& threadTitle = screen->navigationItem()->title();
                const std::string title = urlEncodeUsingEncoding(threadTitle, UTF8StringEncoding).value_or("");
                // The post screen shows no title from its address (a link in a
                // post could write one), so it is named here.
                if (Ref<UIViewController> opened =
                        LTOpenURL("zd://postView/" + std::to_string(post->postID()) + "?title=" + title))
                    opened->setTitle(threadTitle);
            }
        }
    }
    if (auto* table = dynamic_cast<LTTableView*>(&tableView)) table->setLaunchingURL(false);
}

void ThreadTableViewDelegate::scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) {
    // Whether the page was already loading before the pull: the base may
    // start a load of its own model.
    Ref<LTTableViewController> screen = controller();
    auto* actions = dynamic_cast<PostRowActions*>(screen.get());
    const bool loading =
        screen && ((screen->model() && screen->model()->isLoading()) || (actions && actions->isLoading()));
    LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
    if (scrollView.contentOffset().y > kRefreshDeltaY || loading || !actions) return;
    actions->reloadPressed();
}

} // namespace zd
