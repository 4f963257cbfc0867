// UISegmentsController: shows one child screen at a time in a container,
// the one a segmented control picks.
//
// The chosen child becomes the container's only screen and is told it
// appears (so it puts its own buttons up), and the control becomes its
// title view when it is not shown elsewhere.
#pragma once

#include "platform/foundation/Object.h"

#include <vector>

namespace zd {

class UINavigationController;
class UISegmentedControl;
class UIViewController;

class UISegmentsController : public Object {
public:
    UISegmentsController(Ref<UINavigationController> navigationController,
                         std::vector<Ref<UIViewController>> viewControllers);
    ~UISegmentsController() override;

    const std::vector<Ref<UIViewController>>& viewControllers() const { return viewControllers_; }
    const Ref<UINavigationController>& navigationController() const { return navigationController_; }

    // The segmented control's value-changed action.
    void indexDidChangeForSegmentedControl(UISegmentedControl* control);

private:
    std::vector<Ref<UIViewController>> viewControllers_;
    Ref<UINavigationController> navigationController_;
};

} // namespace zd
