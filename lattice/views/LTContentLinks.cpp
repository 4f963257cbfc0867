#include "lattice/views/LTContentLinks.h"

#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"
#include "platform/foundation/Log.h"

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
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

} // namespace

void LTAllowContentLinksTo(std::string_view patternURL) { safeTargets().emplace(patternURL); }

void LTClearContentLinkTargets() { safeTargets().clear(); }

bool LTCanOpenContentURL(std::string_view URL) {
    auto parsed = LTParsedURL::parse(URL);
    if (!parsed) return false;
    if (isOutsideScheme(parsed->scheme())) return true;
    auto navigator = LTBaseNavigator::globalNavigator();
    if (!navigator || !navigator->URLMap()) return false;
    auto pattern = navigator->URLMap()->matchObjectPattern(*parsed);
    return pattern && safeTargets().contains(pattern->URL());
}

void LTOpenContentURL(const std::string& URL) {
    if (!LTCanOpenContentURL(URL)) {
        zlog("Refusing to open a link from content: %s", URL.c_str());
        return;
    }
    zlog("Opening: %s", URL.c_str());
    if (handler())
        handler()(URL);
    else
        LTOpenURL(URL);
}

void LTSetContentLinkHandler(std::function<void(const std::string&)> newHandler) { handler() = std::move(newHandler); }

} // namespace zd
