// The central service's help page: how the program works, with a section
// on push notifications. The program asks for it with its branded forum id
// ("b"), versions ("bs", "bv") and locale ("l"); the page names the
// version it was asked for.
#pragma once

#include <map>
#include <string>

namespace zd::demo {

std::string helpPageHTML(const std::map<std::string, std::string, std::less<>>& query);

} // namespace zd::demo
