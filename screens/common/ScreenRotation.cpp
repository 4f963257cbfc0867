#include "screens/common/ScreenRotation.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"

namespace zd {

bool screenAllowsOrientation(UIInterfaceOrientation orientation) {
    if (DataManager::sharedDataManager()->pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return orientation != UIInterfaceOrientationPortraitUpsideDown || LTIsPad();
}

} // namespace zd
