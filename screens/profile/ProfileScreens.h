// Registers the profile screens (the profile with its details, albums and
// photos, and who is online) for the URL map, and lets links from content
// open profiles.
#pragma once

namespace zd {

void registerProfileScreens();

} // namespace zd
