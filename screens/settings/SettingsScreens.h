// registerSettingsScreens: the settings screen and its button actions for
// the URL map and the settings kit, and what the kit must know of the
// build (the rows the branded edition and hidden push notifications drop).
#pragma once

namespace zd {

void registerSettingsScreens();

} // namespace zd
