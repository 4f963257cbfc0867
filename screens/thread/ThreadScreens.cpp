#include "screens/thread/ThreadScreens.h"

#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/thread/ThreadTableViewController.h"

namespace zd {

void registerThreadScreens() {
    ClassRegistry::shared().registerInitializer(
        "ThreadTableViewController", "initWithThreadID:query:", [](std::string threadID, Value query) {
            return ThreadTableViewController::controllerWithThreadID(threadID, query);
        });
    LTAllowContentLinksTo("zd://threadTableView/(initWithThreadID:)");
}

} // namespace zd
