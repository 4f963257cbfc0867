/*
 * Short forms for opening URLs and looking up objects, each a single call on the global navigator
 * or its URL map. Whichever runs first creates the navigator if none has been set.
 */
#include "lattice/navigator/LTNavigatorEntryPoints.h"

#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"

namespace zd {

Ref<UIViewController> LTOpenURL(const std::string& URL) {
    return LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(true));
}

Ref<UIViewController> LTOpenURLFromButton(const std::string& URL, const Ref<Object>& button) {
    return LTNavigator::navigator()->openURLAction(
        LTURLAction::actionWithURLPath(URL)->applyAnimated(true)->applyQueryObject(LTURLAction::TargetKey, button));
}

Ref<Object> LTObjectValue(std::string_view URL) { return LTNavigator::navigator()->URLMap()->objectForURL(URL); }

// The object is wrapped as a target for the map, and the name is passed on unchanged, empty by
// default.
std::string LTURLValue(const Ref<Object>& object, std::string_view name) {
    return LTNavigator::navigator()->URLMap()->URLForObject(LTURLTarget(object), name);
}

} // namespace zd
