// What the thread screen asks of the list screens under it on the
// navigation stack: the thread row that was tapped to open it, and whether
// the forum its posts belong to is already open.
#pragma once

#include "platform/foundation/Object.h"

#include <cstdint>

namespace zd {

class ThreadSummaryTableItem;
class UINavigationController;
class UIViewController;

// A list screen other than the forum screen that keeps the unread row last
// tapped (the conversations, the subscriptions).
class TappedThreadRowOwner {
public:
    virtual ~TappedThreadRowOwner() = default;
    virtual Ref<ThreadSummaryTableItem> tappedItem() const = 0;
};

// When `below` is a thread list (forum, conversations, subscriptions) with
// a tapped row, that row no longer marks the thread as having new posts.
void markTappedThreadRead(UIViewController& below);
// Whether a forum screen of that forum is on the stack.
bool isForumOnStack(const UINavigationController* navigation, std::int64_t forumID);

} // namespace zd
