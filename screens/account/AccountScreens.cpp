#include "screens/account/AccountScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/account/HelpViewController.h"
#include "screens/account/NotificationSettingsViewController.h"

namespace zd {

namespace {

// The URL map creates screens through "initWithNavigatorURL:query:" (the
// path's query) or plain "init".
template <typename Screen> void registerScreen(ClassRegistry& registry, const char* className) {
    registry.registerInitializer(className, "init", [] { return make<Screen>(); });
    registry.registerInitializer(className, "initWithNavigatorURL:query:", [](Value, Value) { return make<Screen>(); });
}

} // namespace

void registerAccountScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registerScreen<HelpViewController>(registry, "HelpViewController");
    registerScreen<NotificationSettingsViewController>(registry, "NotificationSettingsViewController");
}

} // namespace zd
