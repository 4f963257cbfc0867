// Registers the news screen for the URL map.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerNewsScreens() has run.
inline constexpr URLMapRegistration NewsScreenAddresses[] = {
    {.pattern = "zd://newsSection/(initWithSectionID:)", .className = "NewsSectionTableViewController"},
};

void registerNewsScreens();

} // namespace zd
