// The app's one rule for turning a screen: with the lock-portrait
// preference only portrait; otherwise every orientation but upside-down
// portrait, which a tablet allows too.
#pragma once

#include "platform/ui/UITypes.h"

namespace zd {

bool screenAllowsOrientation(UIInterfaceOrientation orientation);

} // namespace zd
