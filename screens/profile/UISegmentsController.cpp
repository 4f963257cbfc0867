#include "screens/profile/UISegmentsController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISegmentedControl.h"

namespace zd {

UISegmentsController::UISegmentsController(Ref<UINavigationController> navigationController,
                                           std::vector<Ref<UIViewController>> viewControllers)
    : viewControllers_(std::move(viewControllers)), navigationController_(std::move(navigationController)) {}

UISegmentsController::~UISegmentsController() {
    viewControllers_.clear();
    navigationController_.reset();
}

void UISegmentsController::indexDidChangeForSegmentedControl(UISegmentedControl* control) {
    if (!control || !navigationController_) return;
    const long index = control->selectedSegmentIndex();
    if (index < 0 || static_cast<size_t>(index) >= viewControllers_.size()) return;
    Ref<UIViewController> child = viewControllers_[static_cast<size_t>(index)];
    navigationController_->setViewControllers({child}, false);
    // The container is not in a window's appearance chain: the child hears
    // of its appearance from here, so its buttons go up on every switch.
    child->view();
    child->viewWillAppear(true);
    child->viewDidAppear(true);
    // A view has one place: a control already shown in a toolbar stays
    // there rather than move into the container's hidden bar.
    if (!control->superview()) child->navigationItem()->setTitleView(control->self<UIView>());
}

} // namespace zd
