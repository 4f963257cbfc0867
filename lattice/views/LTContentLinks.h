// Links tapped in content (post bodies, styled rows) open only here.
//
// Content comes from other people, so a link in it may open only what is
// safe to reach that way: an outside address the navigator hands to the
// system (http, https, mailto, tel) or an application path the URL map
// matches to a screen marked safe for links when it was registered (the
// forum, thread, post, profile and web page screens). Anything else is
// refused with a log line. An address with a "#" is judged by the screen
// before the "#", the one the navigator opens; the catch-all web page
// counts only for http and https. Screens ask LTCanOpenContentURL to answer
// their own "should open URL" questions the same way.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// Marks the screen registered under that pattern text ("zd://threadTableView/(initWithThreadID:)")
// as one content may open.
void LTAllowContentLinksTo(std::string_view patternURL);
void LTClearContentLinkTargets();
// The patterns marked so far, in order (tests compare them).
std::vector<std::string> LTContentLinkTargets();

bool LTCanOpenContentURL(std::string_view URL);
// Opens the URL through the global navigator when content may open it.
void LTOpenContentURL(const std::string& URL);

// Replaces the navigator as the place allowed links go (tests watch
// them); an empty handler restores it.
void LTSetContentLinkHandler(std::function<void(const std::string&)> handler);

} // namespace zd
