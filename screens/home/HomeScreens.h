// The home screens' one entry: registers their classes with the class
// registry. The application calls it once at start-up.
#pragma once

namespace zd {

void registerHomeScreens();

} // namespace zd
