// What the thread screen asks of the list screens under it on the
// navigation stack: the thread row that was tapped to open it, and whether
// the forum its posts belong to is already open.
#pragma once

#include <cstdint>

namespace zd {

class UINavigationController;
class UIViewController;

// When `below` is a thread list (forum, conversations, subscriptions) with
// a tapped row, that row no longer marks the thread as having new posts.
void markTappedThreadRead(UIViewController& below);
// Whether a forum screen of that forum is on the stack.
bool isForumOnStack(const UINavigationController* navigation, std::int64_t forumID);

} // namespace zd
