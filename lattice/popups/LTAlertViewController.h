// LTAlertViewController: an alert that opens as a popup by address, each
// button optionally carrying an address that is opened when that button
// dismisses the alert. The alert holds its controller while it is on
// screen, so a caller may let go of the controller once it is shown.
#pragma once

#include "lattice/popups/LTButtonPopupController.h"
#include "platform/ui/UIAlertView.h"

#include <optional>
#include <string>

namespace zd {

class LTAlertViewController;

using LTAlertView = LTHeldController<UIAlertView>;

class LTAlertViewControllerDelegate : public UIAlertViewDelegate {
public:
    // Whether the button's address (nullopt without one) may be opened;
    // nullopt lets it open.
    virtual std::optional<bool> alertViewControllerDidDismissWithButtonIndexURL(
        LTAlertViewController&, long /*buttonIndex*/, const std::optional<std::string>& /*URL*/) {
        return std::nullopt;
    }
};

class LTAlertViewController : public LTButtonPopupController<UIAlertView, LTAlertViewControllerDelegate>,
                              public UIAlertViewDelegate {
public:
    explicit LTAlertViewController(std::optional<std::string> title = std::nullopt,
                                   std::optional<std::string> message = std::nullopt,
                                   Weak<LTAlertViewControllerDelegate> delegate = {});
    ~LTAlertViewController() override;

    Ref<LTAlertView> alertView() { return heldView(); }

    // LTPopupViewController:
    // The alert shows in a window of its own; the view is not used.
    void showInView(const Ref<UIView>& view, bool animated) override;

    // UIAlertViewDelegate:
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long index) override;
    void alertViewCancel(UIAlertView& alert) override;
    void willPresentAlertView(UIAlertView& alert) override;
    void didPresentAlertView(UIAlertView& alert) override;
    void alertViewWillDismissWithButtonIndex(UIAlertView& alert, long index) override;
    void alertViewDidDismissWithButtonIndex(UIAlertView& alert, long index) override;

protected:
    void loadView() override;

private:
    std::optional<std::string> title_;
    std::optional<std::string> message_;
};

} // namespace zd
