/*
 * Fills the shared ClassRegistry with factories for the two screen classes, after handing over the
 * address table that names them by the same class and initializer strings.
 */
#include "screens/profile/ProfileScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/profile/OnlineTableViewController.h"
#include "screens/profile/ProfileViewController.h"

namespace zd {

void registerProfileScreens() {
    registerScreenAddresses(ProfileScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("ProfileViewController", "init", [] { return make<ProfileViewController>(); });
    // Both arguments are dropped, so a screen opened this way starts like "init", with no user id.
    registry.registerInitializer("ProfileViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<ProfileViewController>(); });
    registry.registerInitializer("ProfileViewController", "initWithUserID:",
                                 [](std::string userID) { return make<ProfileViewController>(std::move(userID)); });
    registry.registerInitializer("OnlineTableViewController", "init", [] { return make<OnlineTableViewController>(); });
    registry.registerInitializer("OnlineTableViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<OnlineTableViewController>(); });
}

} // namespace zd
