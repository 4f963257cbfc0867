#include "lattice/tables/detail/LTTableNavigation.h"

#include "platform/foundation/Log.h"

namespace zd {

int LTTableNavigationModeForURL(const std::string&) { return 0; }

void LTTableOpenContentURL(const std::string& URL) { zlog("Opening: %s", URL.c_str()); }

} // namespace zd
