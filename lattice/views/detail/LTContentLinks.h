// Opening a link tapped in content (a post body, a styled row): the one
// way toolkit views hand such a URL to the navigator.
#pragma once

#include <string>

namespace zd {

// Opens the URL when content may open it; refuses it with a log line
// otherwise.
void LTOpenContentLink(const std::string& URL);

} // namespace zd
