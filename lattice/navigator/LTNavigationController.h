// LTNavigationController: the navigation controller of the system's screens.
// It holds the cached loader's main queue while a flip or curl runs, so
// images do not load under the animation, and lets it go at the end.
#pragma once

#include "lattice/navigator/LTBaseNavigationController.h"

namespace zd {

class LTNavigationController : public LTBaseNavigationController {
public:
    using LTBaseNavigationController::LTBaseNavigationController;

protected:
    void transitionWillStart() override;
    void pushAnimationDidStop() override;
};

} // namespace zd
