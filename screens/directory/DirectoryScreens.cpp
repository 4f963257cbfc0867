/*
 * Registers the directory's addresses, the initializers that build its screens by class name, and
 * the one action that other code calls by name. An address and its initializer meet through the
 * strings alone, so a name changed here must change in DirectoryScreenAddresses too.
 */
#include "screens/directory/DirectoryScreens.h"

#include "lattice/navigator/LTURLExports.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/directory/CategoryTabController.h"
#include "screens/directory/CategoryTableViewController.h"

namespace zd {

void registerDirectoryScreens() {
    registerScreenAddresses(DirectoryScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("CategoryTabController", "init", [] { return make<CategoryTabController>(); });
    // The address pattern names "initWithCategoryID:"; the "query:" part brings in the query,
    // which holds a category's title.
    registry.registerInitializer("CategoryTableViewController", "initWithCategoryID:query:",
                                 [](std::string argument, Value query) {
                                     return make<CategoryTableViewController>(argument, query);
                                 });
    // A forum opened from the directory is left to it, known only by name.
    LTURLExports::shared()
        .exportClass<CategoryTableViewController>("CategoryTableViewController")
        .action("backPressed:", &CategoryTableViewController::backPressed);
}

} // namespace zd
