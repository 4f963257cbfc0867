// registerSettingsScreens: the settings screen and its button actions for
// the URL map and the settings kit, and what the kit must know of the
// build (the rows the branded edition and hidden push notifications drop).
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerSettingsScreens() has run.
inline constexpr URLMapRegistration SettingsScreenAddresses[] = {
    {.pattern = "zd://settings", .className = "SettingsViewController"},
};

void registerSettingsScreens();

} // namespace zd
