/*
 * Runs pushes and pops under a flip or curl by changing the stack without animation and then
 * animating the controller's whole view. Both directions go through transitionWillStart and
 * animateTransition, and pushAnimationDidStop reports the end. An ordinary animated pop looks up
 * the transition registered for the top screen's URL and plays its opposite.
 */
#include "lattice/navigator/LTBaseNavigationController.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/ui/UIView.h"

namespace zd {

LTBaseNavigationController::~LTBaseNavigationController() { lt::unsetCommonProperties(*this); }

int LTBaseNavigationController::invertTransition(int transition) {
    switch (transition) {
    case UIViewAnimationTransitionFlipFromLeft: return UIViewAnimationTransitionFlipFromRight;
    case UIViewAnimationTransitionFlipFromRight: return UIViewAnimationTransitionFlipFromLeft;
    case UIViewAnimationTransitionCurlUp: return UIViewAnimationTransitionCurlDown;
    case UIViewAnimationTransitionCurlDown: return UIViewAnimationTransitionCurlUp;
    default: return UIViewAnimationTransitionNone;
    }
}

void LTBaseNavigationController::animateTransition(int transition, bool cache) {
    // The stop callback may run after the controller has gone, so it holds only a weak reference.
    // shared_from_this needs the controller to be owned by a Ref already.
    Weak<UIViewController> weakSelf = std::static_pointer_cast<UIViewController>(shared_from_this());
    UIView::beginAnimations();
    UIView::setAnimationDuration(TransitionDuration);
    UIView::setAnimationTransition(static_cast<UIViewAnimationTransition>(transition), view(), cache);
    UIView::setAnimationDidStopSelector([weakSelf](const std::string&, bool, void*) {
        if (auto self = std::dynamic_pointer_cast<LTBaseNavigationController>(weakSelf.lock()))
            self->pushAnimationDidStop();
    });
    UIView::commitAnimations();
}

void LTBaseNavigationController::pushViewControllerAnimatedWithTransition(const Ref<UIViewController>& controller,
                                                                          int transition) {
    UINavigationController::pushViewController(controller, false);
    // After the push: the screens' own appearance calls are over by now.
    transitionWillStart();
    animateTransition(transition, true);
}

Ref<UIViewController> LTBaseNavigationController::popViewControllerAnimatedWithTransition(int transition) {
    Ref<UIViewController> popped = UINavigationController::popViewControllerAnimated(false);
    // The pop above is unanimated, so the stack is already final when the hook runs, as it is for
    // a push.
    transitionWillStart();
    animateTransition(transition, false);
    return popped;
}

Ref<UIViewController> LTBaseNavigationController::popViewControllerAnimated(bool animated) {
    if (animated) {
        if (Ref<UIViewController> top = topViewController()) {
            // The URL the screen was first opened with is the key to its transition. A screen
            // pushed under code 3 leaves under 4; one with no URL or with code 0 gets the
            // platform's own pop.
            const std::string& URL = lt::originalNavigatorURL(*top);
            if (!URL.empty()) {
                int transition = LTNavigator::navigator()->URLMap()->transitionForURL(URL);
                if (transition) return popViewControllerAnimatedWithTransition(invertTransition(transition));
            }
        }
    }
    return UINavigationController::popViewControllerAnimated(animated);
}

Ref<UIView> LTBaseNavigationController::rotatingHeaderView() {
    // A popup on this controller supplies the header in place of the navigation controller's own.
    if (Ref<UIViewController> popup = lt::popupViewController(*this)) return popup->rotatingHeaderView();
    return UINavigationController::rotatingHeaderView();
}

} // namespace zd
