/*
 * Makes the two thread screens openable by address: it maps their addresses, registers a factory
 * under each class name, and exports the action behind the likes address.
 */
#include "screens/thread/ThreadScreens.h"

#include "lattice/navigator/LTURLExports.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/thread/PostViewController.h"
#include "screens/thread/ThreadTableViewController.h"

namespace zd {

void registerThreadScreens() {
    registerScreenAddresses(ThreadScreenAddresses);
    // These class names are the ones ThreadScreenAddresses gives as className, so a rename has to
    // be made in both.
    ClassRegistry::shared().registerInitializer(
        "ThreadTableViewController", "initWithThreadID:query:", [](std::string threadID, Value query) {
            // Goes through the factory because the constructor alone sends no request; start()
            // does that.
            return ThreadTableViewController::controllerWithThreadID(threadID, query);
        });
    ClassRegistry::shared().registerInitializer("PostViewController", "initWithPostID:query:",
                                                [](std::string postID, Value query) {
                                                    return PostViewController::controllerWithPostID(postID, query);
                                                });
    // Who liked a post: the overlay of the thread screen on view.
    LTURLExports::shared()
        .exportClass<ThreadTableViewController>("ThreadTableViewController")
        .action("otherLikesClicked:", &ThreadTableViewController::otherLikesClicked);
    // The likes pattern is not in ThreadScreenAddresses, whose entries carry their own
    // contentLinks flag, so it is allowed here.
    LTAllowContentLinksTo(ThreadTableViewController::LikesURLPattern);
}

} // namespace zd
