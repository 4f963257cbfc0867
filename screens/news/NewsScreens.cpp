#include "screens/news/NewsScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/news/NewsSectionTableViewController.h"

namespace zd {

void registerNewsScreens() {
    registerScreenAddresses(NewsScreenAddresses);
    ClassRegistry::shared().registerInitializer("NewsSectionTableViewController", "initWithSectionID:",
                                                [](std::string sectionID) {
                                                    return make<NewsSectionTableViewController>(sectionID);
                                                });
}

} // namespace zd
