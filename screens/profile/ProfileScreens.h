// Registers the profile screens (the profile with its details, albums and
// photos, and who is online) for the URL map, and lets links from content
// open profiles.
#pragma once

#include "core/addon/ApplicationServices.h"

namespace zd {

// Its zd:// addresses, mapped at start-up once registerProfileScreens() has run.
inline constexpr URLMapRegistration ProfileScreenAddresses[] = {
    {.pattern = "zd://online", .className = "OnlineTableViewController"},
    {.pattern = "zd://profile", .className = "ProfileViewController", .contentLinks = true},
    {.pattern = "zd://profileNormal/(initWithUserID:)", .className = "ProfileViewController", .contentLinks = true},
    {.pattern = "zd://profile/(initWithUserID:)",
     .className = "ProfileViewController", .transition = 1, .contentLinks = true},
};

void registerProfileScreens();

} // namespace zd
