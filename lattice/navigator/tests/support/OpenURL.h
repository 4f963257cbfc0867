// Opens a path in a headless application as a tap would, without
// animation and with an optional query, and serves the loop until the
// screens have settled, so a test reads the screen it opened.
#pragma once

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "platform/ui/UITestDriver.h"

#include <optional>
#include <string>

namespace zd::test {

inline Ref<UIViewController> openURL(LTBaseNavigator& navigator, UITestDriver& driver, const std::string& URL,
                                     std::optional<Dictionary> query = std::nullopt) {
    Ref<LTURLAction> action = LTURLAction::actionWithURLPath(URL)->applyAnimated(false);
    if (query) action = action->applyQuery(std::move(*query));
    Ref<UIViewController> opened = navigator.openURLAction(action);
    driver.runUntilIdle();
    return opened;
}

} // namespace zd::test
