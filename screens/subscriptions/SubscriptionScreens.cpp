#include "screens/subscriptions/SubscriptionScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/common/ScreenAddresses.h"
#include "screens/subscriptions/SubscriptionViewController.h"

namespace zd {

void registerSubscriptionScreens() {
    registerScreenAddresses(SubscriptionScreenAddresses);
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("SubscriptionViewController", "init",
                                 [] { return make<SubscriptionViewController>(); });
    // Both arguments are dropped, so a query has no effect here.
    registry.registerInitializer("SubscriptionViewController", "initWithNavigatorURL:query:",
                                 [](Value, Value) { return make<SubscriptionViewController>(); });
    // The forum tab bar marks the screen for a reload when the counts change.
    registry.registerMethod("SubscriptionViewController", "setReloadOnAppear:",
                            &SubscriptionViewController::setReloadOnAppear);
}

} // namespace zd
