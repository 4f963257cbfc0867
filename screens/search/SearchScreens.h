// The search screens' one entry: registers the search form and the option
// picker under the class names the URL map names. The application calls it
// once at start-up. The picker's path is mapped by the forms that open it,
// and is not one content may link to.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerSearchScreens() has run.
inline constexpr URLMapRegistration SearchScreenAddresses[] = {
    {.pattern = "zd://search", .className = "SearchViewController", .contentLinks = true},
};

void registerSearchScreens();

} // namespace zd
