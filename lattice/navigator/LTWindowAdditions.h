// Finding the first responder in a window's views, and the toolbar's
// lookups by tag. Free functions in `lt::` beside the platform's classes.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class UIBarButtonItem;
class UIToolbar;
class UIView;
class UIWindow;

namespace lt {

// The window's view that is first responder, searched from the window.
Ref<UIView> findFirstResponder(UIWindow& window);
// The view when it is first responder, else the first such view among its
// subviews, depth first; null when none is.
Ref<UIView> findFirstResponderInView(const Ref<UIView>& view);

// The first item with the tag, or null.
Ref<UIBarButtonItem> itemWithTag(const UIToolbar& toolbar, long tag);
// Replaces the first item with the tag; nothing when none has it.
void replaceItemWithTag(UIToolbar& toolbar, long tag, const Ref<UIBarButtonItem>& item);

} // namespace lt
} // namespace zd
