#include "screens/directory/DirectoryScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/directory/CategoryTabController.h"
#include "screens/directory/CategoryTableViewController.h"

namespace zd {

void registerDirectoryScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("CategoryTabController", "init", [] { return make<CategoryTabController>(); });
    registry.registerInitializer("CategoryTableViewController", "initWithCategoryID:query:",
                                 [](std::string argument, Value query) {
                                     return make<CategoryTableViewController>(argument, query);
                                 });
}

} // namespace zd
