// LTNavigatorDelegate: lets the application veto or rewrite each URL the
// navigator opens, and hear which screen it opened. Every message is
// optional.
#pragma once

#include "lattice/navigator/LTParsedURL.h"

#include <optional>
#include <string>

namespace zd {

class LTBaseNavigator;
class UIViewController;

class LTNavigatorDelegate {
public:
    virtual ~LTNavigatorDelegate() = default;
    // False stops the open.
    virtual bool navigatorShouldOpenURL(LTBaseNavigator&, const LTParsedURL&) { return true; }
    // The URL to open instead; nullopt stops the open. The default keeps it.
    virtual std::optional<std::string> navigatorURLToOpen(LTBaseNavigator&, const LTParsedURL& URL) {
        return URL.absoluteString();
    }
    // The controller is null when the URL leaves the application.
    virtual void navigatorWillOpenURLInViewController(LTBaseNavigator&, const LTParsedURL&, UIViewController*) {}
};

} // namespace zd
