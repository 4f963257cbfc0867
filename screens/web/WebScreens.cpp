/*
 * Makes the web screens available to the URL map by registering their addresses and then, for each
 * class name, a function that builds the screen from the URL and query.
 */
#include "screens/web/WebScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/web/GenericWebViewController.h"

namespace zd {

void registerWebScreens() {
    registerScreenAddresses(WebScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    // The class name must match the one in WebScreenAddresses exactly; the compiler does not check
    // these strings.
    registry.registerInitializer("LTWebController", "initWithNavigatorURL:query:",
                                 [](std::string URL, Value query) {
                                     return LTWebController::makeForNavigatorURL(URL, query);
                                 });
    registry.registerInitializer("GenericWebViewController", "initWithNavigatorURL:query:",
                                 [](std::string URL, Value query) {
                                     return make<GenericWebViewController>(URL, query);
                                 });
}

} // namespace zd
