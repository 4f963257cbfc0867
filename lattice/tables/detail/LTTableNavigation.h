// How the table framework reaches the navigator: the navigation mode a URL
// maps to (for the disclosure indicator) and opening a link from content.
#pragma once

#include <string>

namespace zd {

// 1 or 2 when opening the URL pushes a view controller (created or shared);
// 0 for anything else, 3 modal, 4 external.
int LTTableNavigationModeForURL(const std::string& URL);

// Opens a link tapped in a row's content, when content may open it.
void LTTableOpenContentURL(const std::string& URL);

} // namespace zd
