/*
 * Gives the URL map what it needs to open the account screens: the address table goes to
 * registerScreenAddresses, and the shared class registry gets factories under the class and
 * selector names the table uses, plain strings the compiler does not check against each other.
 */
#include "screens/account/AccountScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/account/HelpViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/NotificationSettingsViewController.h"
#include "screens/account/RegisterRulesViewController.h"
#include "screens/account/RegisterTableViewController.h"
#include "screens/common/ScreenAddresses.h"

namespace zd {

namespace {

// The URL map creates screens through "initWithNavigatorURL:query:" (the
// path's query) or plain "init".
template <typename Screen> void registerScreen(ClassRegistry& registry, const char* className) {
    registry.registerInitializer(className, "init", [] { return make<Screen>(); });
    // Address and query are dropped here, so a screen opened this way starts out the same as one
    // made by plain init.
    registry.registerInitializer(className, "initWithNavigatorURL:query:", [](Value, Value) { return make<Screen>(); });
}

} // namespace

void registerAccountScreens() {
    registerScreenAddresses(AccountScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registerScreen<HelpViewController>(registry, "HelpViewController");
    registerScreen<NotificationSettingsViewController>(registry, "NotificationSettingsViewController");
    registerScreen<LoginViewController>(registry, "LoginViewController");
    registry.registerInitializer("LoginViewController", "initModalLogin:",
                                 [](Value) { return make<LoginViewController>(LoginViewController::Modal{}); });
    registerScreen<RegisterTableViewController>(registry, "RegisterTableViewController");
    registerScreen<RegisterRulesViewController>(registry, "RegisterRulesViewController");
}

} // namespace zd
