#include "screens/home/HomeScreens.h"

#include "lattice/navigator/LTURLExports.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/home/HomeViewController.h"
#include "screens/home/PopupNoticeViewController.h"

namespace zd {

void registerHomeScreens() {
    registerScreenAddresses(HomeScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("HomeViewController", "init", [] { return make<HomeViewController>(); });
    registry.registerInitializer("HomeViewController", "initWithNavigatorURL:query:", [](std::string URL, Value query) {
        return make<HomeViewController>(URL, query);
    });
    // A forum is left to the screen at its exit address, known only by name.
    LTURLExports::shared()
        .exportClass<HomeViewController>("HomeViewController")
        .action("backPressed:", &HomeViewController::backPressed);
    // The forum tab bar of a branded build opens the notices by these names.
    registry.registerInitializer("PopupNoticeViewController", "init", [] { return make<PopupNoticeViewController>(); });
    registry.registerMethod("PopupNoticeViewController", "setType:", &PopupNoticeViewController::setType);
    registry.registerInitializer("PopupNoticeViewController", "initWithChangedReleases",
                                 [] { return PopupNoticeViewController::changedNotice(); });
}

} // namespace zd
