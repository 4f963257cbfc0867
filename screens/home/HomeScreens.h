// The home screens' one entry: registers their classes with the class
// registry. The application calls it once at start-up.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerHomeScreens() has run.
inline constexpr URLMapRegistration HomeScreenAddresses[] = {
    {.pattern = "zd://home", .className = "HomeViewController", .kind = URLMapRegistration::Kind::Shared},
};

void registerHomeScreens();

} // namespace zd
