/*
 * Searches view trees for the first responder and toolbars for items by tag, stopping at the first
 * match in subview or item order. The window search hands the window itself to the recursive one
 * as its root view, so the window can be the answer too.
 */
#include "lattice/navigator/LTWindowAdditions.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

namespace zd::lt {

Ref<UIView> findFirstResponder(UIWindow& window) {
    return findFirstResponderInView(std::static_pointer_cast<UIView>(window.shared_from_this()));
}

Ref<UIView> findFirstResponderInView(const Ref<UIView>& view) {
    if (!view) return nullptr;
    if (view->isFirstResponder()) return view;
    for (const Ref<UIView>& child : view->subviews())
        if (Ref<UIView> found = findFirstResponderInView(child)) return found;
    return nullptr;
}

Ref<UIBarButtonItem> itemWithTag(const UIToolbar& toolbar, long tag) {
    const auto& items = toolbar.items();
    auto found = std::find_if(items.begin(), items.end(), [tag](const auto& item) { return item->tag() == tag; });
    return found == items.end() ? nullptr : *found;
}

void replaceItemWithTag(UIToolbar& toolbar, long tag, const Ref<UIBarButtonItem>& item) {
    // Edits a copy and hands the whole list back, so setItems() runs only after a match.
    std::vector<Ref<UIBarButtonItem>> items = toolbar.items();
    auto found = std::find_if(items.begin(), items.end(), [tag](const auto& i) { return i->tag() == tag; });
    if (found == items.end()) return;
    *found = item;
    toolbar.setItems(std::move(items));
}

} // namespace zd::lt
