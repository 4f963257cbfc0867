/*
 * Asks the global navigator's URL map for the mode and hands it back as a plain int, answering 0
 * when the navigator or its map is absent.
 */
#include "lattice/tables/detail/LTTableNavigation.h"

#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTURLMap.h"

namespace zd {

int LTTableNavigationModeForURL(const std::string& URL) {
    auto navigator = LTBaseNavigator::globalNavigator();
    if (!navigator || !navigator->URLMap()) return 0;
    return static_cast<int>(navigator->URLMap()->navigationModeForURL(URL));
}

} // namespace zd
