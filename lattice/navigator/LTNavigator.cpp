/*
 * Supplies the toolkit's answers to hooks that the base navigator leaves open, choosing by a
 * dynamic_cast on the controller at hand. Pop-ups take their own route to the screen, model
 * screens get extra calls, and whatever no cast matches falls through to the base class or is left
 * alone. The two factories at the end supply the toolkit's own navigation controller and window.
 */
#include "lattice/navigator/LTNavigator.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTModelControllerInterface.h"
#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTNavigatorWindow.h"
#include "lattice/navigator/LTPopupInterface.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/ui/UISearchDisplayController.h"

namespace zd {

// A navigator already set as the global one is returned as it is, whatever its class, hence the
// base type of the result.
Ref<LTBaseNavigator> LTNavigator::navigator() {
    Ref<LTBaseNavigator> navigator = globalNavigator();
    if (!navigator) {
        navigator = make<LTNavigator>();
        setGlobalNavigator(navigator);
    }
    return navigator;
}

void LTNavigator::presentDependantController(const Ref<UIViewController>& controller,
                                             const Ref<UIViewController>& parent, LTNavigationMode mode,
                                             bool animated, int transition) {
    // Tested before the base class gets the controller, so a pop-up ignores both the mode and the
    // transition.
    if (dynamic_cast<LTPopupInterface*>(controller.get())) return presentPopupController(controller, parent, animated);
    LTBaseNavigator::presentDependantController(controller, parent, mode, animated, transition);
}

void LTNavigator::presentPopupController(const Ref<UIViewController>& controller, const Ref<UIViewController>& parent,
                                         bool animated) {
    // Both links are set before the pop-up shows. Saving the history follows the parent's link
    // down and then checks that the pop-up's super controller is that same parent, so with one
    // link missing the pop-up would not be saved.
    lt::setPopupViewController(*parent, controller);
    lt::setSuperController(*controller, parent);
    if (auto* popup = dynamic_cast<LTPopupInterface*>(controller.get())) popup->showInView(parent->view(), animated);
}

void LTNavigator::didRestoreController(const Ref<UIViewController>& controller) {
    if (auto* model = dynamic_cast<LTModelControllerInterface*>(controller.get())) model->loadModel();
}

Ref<UIViewController> LTNavigator::getVisibleChildController(UIViewController& controller) {
    if (auto* screen = dynamic_cast<LTViewController*>(&controller)) {
        const Ref<UISearchDisplayController>& search = screen->searchDisplay();
        // The results controller counts as visible only while the search is active and such a
        // controller exists; otherwise the base class decides.
        if (search && search->isActive() && screen->searchViewController()) return screen->searchViewController();
    }
    return LTBaseNavigator::getVisibleChildController(controller);
}

void LTNavigator::reload() {
    Ref<UIViewController> visible = visibleViewController();
    // With no visible screen the cast of a null pointer yields null, so nothing happens.
    if (auto* model = dynamic_cast<LTModelControllerInterface*>(visible.get())) model->reload();
}

Ref<UINavigationController> LTNavigator::makeNavigationController() { return make<LTNavigationController>(); }

Ref<UIWindow> LTNavigator::makeWindow(CGRect frame) { return make<LTNavigatorWindow>(frame); }

} // namespace zd
