// LTBaseNavigationController: a navigation controller that can push and pop
// with the flip and curl transitions, and that pops a screen registered with
// a transition with the opposite one (curl up in, curl down out).
//
// Transition codes are the platform's view transitions: 0 none, 1 flip from
// left, 2 flip from right, 3 curl up, 4 curl down. The transition runs on
// the navigation controller's view; headless it ends on the next turn of the
// loop, and pushAnimationDidStop always follows.
#pragma once

#include "lattice/navigator/LTControllerContainment.h"
#include "platform/ui/UINavigationController.h"

namespace zd {

class LTBaseNavigationController : public UINavigationController, public LTControllerContainment {
public:
    static constexpr double TransitionDuration = 0.7;

    using UINavigationController::UINavigationController;
    ~LTBaseNavigationController() override;

    // 1 and 2, 3 and 4 swap; anything else gives 0.
    static int invertTransition(int transition);

    void pushViewControllerAnimatedWithTransition(const Ref<UIViewController>& controller, int transition);
    Ref<UIViewController> popViewControllerAnimatedWithTransition(int transition);
    Ref<UIViewController> popViewControllerAnimated(bool animated) override;
    Ref<UIView> rotatingHeaderView() override;

protected:
    // The end of a push or pop with a transition.
    virtual void pushAnimationDidStop() {}
    // Called once the stack has changed, before the transition runs.
    virtual void transitionWillStart() {}

private:
    void animateTransition(int transition, bool cache);
};

} // namespace zd
