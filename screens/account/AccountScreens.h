// The account screens' one entry: registers the login, registration, help
// and notification-settings screens under the class names the URL map
// names. The application calls it once at start-up.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerAccountScreens() has run.
inline constexpr URLMapRegistration AccountScreenAddresses[] = {
    {.pattern = "zd://loginView", .className = "LoginViewController"},
    {.pattern = "zd://loginView/modal",
     .className = "LoginViewController", .kind = URLMapRegistration::Kind::Modal, .selector = "initModalLogin:"},
    {.pattern = "zd://registerTableView", .className = "RegisterTableViewController"},
    {.pattern = "zd://registerRulesView", .className = "RegisterRulesViewController"},
    {.pattern = "zd://help", .className = "HelpViewController"},
    {.pattern = "zd://notificationSettings",
     .className = "NotificationSettingsViewController", .kind = URLMapRegistration::Kind::Shared},
};

void registerAccountScreens();

} // namespace zd
