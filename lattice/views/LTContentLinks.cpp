#include "lattice/views/LTContentLinks.h"

#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace zd {

namespace {

std::set<std::string, std::less<>>& safeTargets() {
    static std::set<std::string, std::less<>> targets;
    return targets;
}

std::function<void(const std::string&)>& handler() {
    static std::function<void(const std::string&)> current;
    return current;
}

bool isOutsideScheme(std::string_view scheme) {
    auto is = [&](std::string_view name) {
        return scheme.size() == name.size() &&
               std::equal(scheme.begin(), scheme.end(), name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return is("http") || is("https") || is("mailto") || is("tel");
}

} // namespace

void LTAllowContentLinksTo(std::string_view patternURL) { safeTargets().emplace(patternURL); }

void LTClearContentLinkTargets() { safeTargets().clear(); }

std::vector<std::string> LTContentLinkTargets() { return {safeTargets().begin(), safeTargets().end()}; }

bool LTCanOpenContentURL(std::string_view URL) {
    auto parsed = LTParsedURL::parse(URL);
    if (!parsed || parsed->scheme().empty()) return false;
    if (isOutsideScheme(parsed->scheme())) return true;
    // The navigator opens the screen named before the last "#" and hands it
    // the rest as an action, so that screen is the one to judge: judging
    // the whole text let "zd://loginView#" pass as a web page.
    auto screen = LTParsedURL::parse(URL.substr(0, URL.rfind('#')));
    if (!screen) return false;
    auto navigator = LTBaseNavigator::globalNavigator();
    if (!navigator || !navigator->URLMap()) return false;
    auto pattern = navigator->URLMap()->matchObjectPattern(*screen);
    // The catch-all web page only ever shows http and https, handled above.
    if (!pattern || pattern->URL() == "*") return false;
    return safeTargets().contains(pattern->URL());
}

void LTOpenContentURL(const std::string& URL) {
    if (!LTCanOpenContentURL(URL)) {
        zlog("Refusing to open a link from content: %s", URL.c_str());
        return;
    }
    zdebug("Opening: %s", URL.c_str());
    if (handler())
        handler()(URL);
    else
        LTOpenURL(URL);
}

void LTSetContentLinkHandler(std::function<void(const std::string&)> newHandler) { handler() = std::move(newHandler); }

} // namespace zd
