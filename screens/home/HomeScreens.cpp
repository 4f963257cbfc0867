#include "screens/home/HomeScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/home/HomeViewController.h"
#include "screens/home/PopupNoticeViewController.h"

namespace zd {

void registerHomeScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("HomeViewController", "init", [] { return make<HomeViewController>(); });
    registry.registerInitializer("HomeViewController", "initWithNavigatorURL:query:", [](std::string URL, Value query) {
        return make<HomeViewController>(URL, query);
    });
    registry.registerInitializer("PopupNoticeViewController", "init", [] { return make<PopupNoticeViewController>(); });
}

} // namespace zd
