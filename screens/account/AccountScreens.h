// The account screens' one entry: registers the login, registration, help
// and notification-settings screens under the class names the URL map
// names. The application calls it once at start-up.
#pragma once

namespace zd {

void registerAccountScreens();

} // namespace zd
