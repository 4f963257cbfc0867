/*
 * Finds the live screen at the exit path and sends it one message by name, or logs that there is
 * no screen to send it to.
 */
#include "screens/common/LeaveForum.h"

#include "core/state/DataManager.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLExports.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"

namespace zd {

void leaveForum() {
    const std::string& exitURL = DataManager::sharedDataManager()->exitURL();
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    Ref<Object> screen = exitURL.empty() || !navigator ? nullptr : navigator->URLMap()->objectForURL(exitURL);
    if (!screen) {
        zlog("Leaving the forum: no screen at \"%s\"", exitURL.c_str());
        return;
    }
    std::string className = LTURLExports::shared().classNameOf(*screen);
    Error error("", 0);
    // A failed call is logged only if it also set a non-zero code; the error starts at 0, so a
    // plain false passes silently.
    if (!ClassRegistry::shared().perform(screen, className, "backPressed:", {Value()}, &error) && error.code() != 0)
        zlog("Leaving the forum: %s", error.localizedDescription().c_str());
}

} // namespace zd
