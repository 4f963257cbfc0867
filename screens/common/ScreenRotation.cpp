#include "screens/common/ScreenRotation.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

bool screenAllowsOrientation(UIInterfaceOrientation orientation) {
    if (DataManager::sharedDataManager()->pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return orientation != UIInterfaceOrientationPortraitUpsideDown || LTIsPad();
}

void reloadFormAfterTurn(UITableView& table) {
    UIWindow* window = table.windowPointer();
    Ref<UIResponder> first = window ? window->firstResponder() : nullptr;
    auto* typing = dynamic_cast<UIView*>(first.get());
    const bool inForm = typing && typing->isDescendantOfView(&table);
    table.reloadData();
    if (!inForm) return;
    // The rows' new cells hold the same fields: the one being typed in
    // takes the keys back as soon as it is in the window again, in the
    // same turn of the loop.
    table.layoutIfNeeded();
    if (typing->windowPointer()) first->becomeFirstResponder();
}

} // namespace zd
