// LTButtonPopupController: what the action sheet and alert controllers
// share. Each shows a platform view (PlatformView, held by its controller
// while on screen) whose buttons may carry an address; this base keeps the
// addresses, opens the one of the button that dismissed the view unless
// the delegate (Delegate) refuses, and dismisses the view with its cancel
// index when the popup is dismissed by code. Neither is ever saved in the
// history.
#pragma once

#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/popups/LTButtonURLs.h"
#include "lattice/popups/LTHeldController.h"
#include "lattice/popups/LTPopupViewController.h"

#include <optional>
#include <string>

namespace zd {

template <typename PlatformView, typename Delegate>
class LTButtonPopupController : public LTPopupViewController {
public:
    using HeldView = LTHeldController<PlatformView>;

    const Ref<Object>& userInfo() const { return userInfo_; }
    void setUserInfo(Ref<Object> info) { userInfo_ = std::move(info); }
    Weak<Delegate> delegate() const { return delegate_; }
    void setDelegate(Weak<Delegate> delegate) { delegate_ = std::move(delegate); }

    long addButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
        const long index = heldView()->addButtonWithTitle(title);
        URLs_.setURLAtIndex(index, std::move(URL));
        return index;
    }
    long addCancelButtonWithTitleURL(const std::string& title, std::optional<std::string> URL) {
        const long index = addButtonWithTitleURL(title, std::move(URL));
        heldView()->setCancelButtonIndex(index);
        return index;
    }
    std::optional<std::string> buttonURLAtIndex(long index) const { return URLs_.URLAtIndex(index); }

    // LTPopupViewController:
    void dismissPopupViewControllerAnimated(bool animated) override {
        Ref<UIViewController> keep = self<UIViewController>();
        viewWillDisappear(animated);
        Ref<HeldView> held = heldView();
        held->dismissWithClickedButtonIndex(held->cancelButtonIndex(), animated);
        viewDidDisappear(animated);
    }
    bool persistView(Dictionary&) override { return false; }

protected:
    explicit LTButtonPopupController(Weak<Delegate> delegate) : delegate_(std::move(delegate)) {}

    Ref<HeldView> heldView() { return std::static_pointer_cast<HeldView>(view()); }

    // After the view has gone: opens the address of the button that
    // dismissed it, unless the delegate, asked with that address (nullopt
    // without one), answers false.
    template <typename Ask> void openURLOfButton(long index, Ask askDelegate) {
        const std::optional<std::string> URL = buttonURLAtIndex(index);
        std::optional<bool> answer;
        if (Ref<Delegate> listener = delegate_.lock()) answer = askDelegate(*listener, URL);
        if (URL && answer.value_or(true)) LTOpenURL(*URL);
    }

private:
    Ref<Object> userInfo_;
    LTButtonURLs URLs_;
    Weak<Delegate> delegate_;
};

} // namespace zd
