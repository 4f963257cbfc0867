/*
 * Binds the names to the constructor and setters of ModerationViewController, so a caller needs no
 * more than the names. The mode, permissions and data have to be set before the view loads,
 * because loadView picks the form from them.
 */
#include "screens/moderation/ModerationScreens.h"

#include "platform/foundation/ClassRegistry.h"
#include "screens/moderation/ModerationViewController.h"

namespace zd {

void registerModerationScreens() {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("ModerationViewController", "init", [] { return make<ModerationViewController>(); });
    registry.registerMethod("ModerationViewController", "setModerationMode:", &ModerationViewController::setModerationMode);
    registry.registerMethod("ModerationViewController", "setPermissions:", &ModerationViewController::setPermissions);
    registry.registerMethod("ModerationViewController", "setData:", &ModerationViewController::setData);
}

} // namespace zd
