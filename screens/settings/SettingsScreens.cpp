/*
 * Connects the settings screen to the rest of the application: its address, the ways to construct
 * it by name, its two button actions and the rows to hide. Both initializers go through makeRoot,
 * so a screen opened by name comes with its delegate and its observation.
 */
#include "screens/settings/SettingsScreens.h"

#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSettingsRegistry.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/settings/SettingsViewController.h"

namespace zd {

void registerSettingsScreens() {
    registerScreenAddresses(SettingsScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("SettingsViewController", "init", [] { return SettingsViewController::makeRoot(); });
    // The address carries nothing the screen needs, so both arguments are ignored.
    registry.registerInitializer("SettingsViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return SettingsViewController::makeRoot(); });
    SKSettingsRegistry::registerButtonAction("SettingsViewController", "pushSettingsAction:key:",
                                             &SettingsViewController::pushSettingsAction);
    SKSettingsRegistry::registerButtonAction("SettingsViewController", "clearLoginsAction:key:",
                                             &SettingsViewController::clearLoginsAction);
    // A function is handed over, not its values, so the options are read when the kit asks.
    SKSettingsReader::setHiddenRows([] {
        const Value& options = DataManager::sharedDataManager()->options();
        return SKSettingsReader::HiddenRows{zdIsBranded, options.contains("ZD_HIDE_PUSH_NOTIFICATIONS")};
    });
}

} // namespace zd
