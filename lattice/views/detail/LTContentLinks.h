// Opening a link tapped in content (a post body, a styled row): the one
// way toolkit views hand such a URL to the navigator.
#pragma once

#include <functional>
#include <string>

namespace zd {

// Opens the URL when content may open it; refuses it with a log line
// otherwise.
void LTOpenContentLink(const std::string& URL);

// Replaces where content links go (tests watch them); an empty handler
// restores the navigator.
void LTSetContentLinkHandler(std::function<void(const std::string&)> handler);

} // namespace zd
