// The web screens, registered with the class registry for the URL map:
// "LTWebController" (the map's "*": web addresses only) and
// "GenericWebViewController", both by "initWithNavigatorURL:query:". They are
// the screens content links may open ("*").
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerWebScreens() has run.
inline constexpr URLMapRegistration WebScreenAddresses[] = {
    {.pattern = "*", .className = "LTWebController", .contentLinks = true},
};

void registerWebScreens();

} // namespace zd
