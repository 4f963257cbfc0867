#include "screens/web/WebScreens.h"

#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/web/GenericWebViewController.h"

namespace zd {

void registerWebScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("LTWebController", "initWithNavigatorURL:query:",
                                 [](std::string URL, Value query) {
                                     return LTWebController::makeForNavigatorURL(URL, query);
                                 });
    registry.registerInitializer("GenericWebViewController", "initWithNavigatorURL:query:",
                                 [](std::string URL, Value query) {
                                     return make<GenericWebViewController>(URL, query);
                                 });
    LTAllowContentLinksTo("*");
}

} // namespace zd
