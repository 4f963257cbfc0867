/*
 * Both functions recognise list screens by dynamic_cast on the controllers they are given, one to
 * change a tapped row and the other only to search the stack.
 */
#include "screens/thread/ThreadNeighbours.h"

#include "platform/ui/UINavigationController.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/ThreadSummaryTableItem.h"

namespace zd {

void markTappedThreadRead(UIViewController& below) {
    // A screen matching neither cast, or one whose tapped item is null, is left unchanged.
    if (auto* forum = dynamic_cast<ForumTableViewController*>(&below)) {
        if (Ref<ThreadSummaryTableItem> tapped = forum->tappedItem()) tapped->setThreadNew(0);
    } else if (auto* list = dynamic_cast<TappedThreadRowOwner*>(&below)) {
        if (Ref<ThreadSummaryTableItem> tapped = list->tappedItem()) tapped->setThreadNew(0);
    }
}

bool isForumOnStack(const UINavigationController* navigation, std::int64_t forumID) {
    if (!navigation) return false;
    for (const Ref<UIViewController>& screen : navigation->viewControllers()) {
        auto* forum = dynamic_cast<ForumTableViewController*>(screen.get());
        // The cast gives null for other kinds of screen, so the pointer is tested before its forum
        // ID is read.
        if (forum && forum->forumID() == forumID) return true;
    }
    return false;
}

} // namespace zd
