// Hands a URL to the desktop's opener (xdg-open) as one argument of a new
// process, never through a shell, and does not wait for it.
#pragma once

#include <string>

namespace zd::detail {

// False when the opener could not be started.
bool openWithDesktop(const std::string& url);

} // namespace zd::detail
