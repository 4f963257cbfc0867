#include "screens/home/HomeScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/home/PopupNoticeViewController.h"

namespace zd {

void registerHomeScreens() {
    ClassRegistry::shared().registerInitializer("PopupNoticeViewController", "init",
                                                [] { return make<PopupNoticeViewController>(); });
}

} // namespace zd
