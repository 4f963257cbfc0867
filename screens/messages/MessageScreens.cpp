#include "screens/messages/MessageScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/messages/ConversationViewController.h"
#include "screens/messages/PMDetailTableViewController.h"
#include "screens/messages/PMTableViewController.h"

namespace zd {

void registerMessageScreens() {
    registerScreenAddresses(MessageScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("PMTableViewController", "init", [] { return make<PMTableViewController>(); });
    // The two list screens take nothing from the address, so both arguments are dropped and the
    // result equals a plain "init".
    registry.registerInitializer("PMTableViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<PMTableViewController>(); });
    // The forum tab bar tells the tab's screen that its unread count changed.
    registry.registerMethod("PMTableViewController", "setReloadOnAppear:", &PMTableViewController::setReloadOnAppear);
    // This goes through the factory because a bare make would give a screen that sends no
    // "get_pm": start() does that after construction.
    registry.registerInitializer("PMDetailTableViewController", "initWithPMID:query:",
                                 [](std::string pmID, Value query) {
                                     return PMDetailTableViewController::controllerWithPMID(pmID, query);
                                 });
    registry.registerInitializer("ConversationViewController", "init", [] { return make<ConversationViewController>(); });
    registry.registerInitializer("ConversationViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<ConversationViewController>(); });
    registry.registerMethod("ConversationViewController", "setReloadOnAppear:",
                            &ConversationViewController::setReloadOnAppear);
}

} // namespace zd
