/*
 * Ties three initialiser names to one controller class, so that a screen can be made from the name
 * alone, with or without a thread's id.
 */
#include "screens/poll/PollScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/poll/PollTableViewController.h"

namespace zd {

void registerPollScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("PollTableViewController", "initWithThreadID:",
                                 [](std::string threadID) { return make<PollTableViewController>(threadID); });
    // The query is dropped; the thread's id alone picks the poll.
    registry.registerInitializer("PollTableViewController", "initWithThreadID:query:", [](std::string threadID, Value) {
        return make<PollTableViewController>(threadID);
    });
    // Without an id the constructor's default text applies, which reads as thread 0.
    registry.registerInitializer("PollTableViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<PollTableViewController>(); });
}

} // namespace zd
