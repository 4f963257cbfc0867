// LTHeldController: what a sheet or an alert adds to its platform view to
// keep its controller alive while on screen. Once the view leaves its
// superview it lets go on the next pass of the run loop, so the controller
// outlives the event that dismissed it.
#pragma once

#include "platform/foundation/DelayedPerform.h"
#include "platform/ui/UIViewController.h"

namespace zd {

template <typename PlatformView>
class LTHeldController : public PlatformView {
public:
    const Ref<UIViewController>& popupViewController() const { return popupViewController_; }
    void setPopupViewController(Ref<UIViewController> controller) { popupViewController_ = std::move(controller); }

    void didMoveToSuperview() override {
        PlatformView::didMoveToSuperview();
        if (this->superview() || !popupViewController_) return;
        performAfterDelay(nullptr, 0, [held = std::move(popupViewController_)] {});
        popupViewController_.reset();
    }

private:
    Ref<UIViewController> popupViewController_;
};

} // namespace zd
