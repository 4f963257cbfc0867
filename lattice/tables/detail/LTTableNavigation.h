// The navigation mode a row's URL maps to, which decides its chevron.
#pragma once

#include <string>

namespace zd {

// 1 or 2 when opening the URL pushes a view controller (created or shared);
// 0 for anything else (or no navigator), 3 modal, 4 external.
int LTTableNavigationModeForURL(const std::string& URL);

} // namespace zd
