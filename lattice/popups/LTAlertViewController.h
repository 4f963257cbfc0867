// LTAlertViewController: an alert that opens as a popup by address, each
// button optionally carrying an address that is opened when that button
// dismisses the alert. The alert holds its controller while it is on
// screen, so a caller may let go of the controller once it is shown.
#pragma once

#include "lattice/popups/LTButtonURLs.h"
#include "lattice/popups/LTHeldController.h"
#include "lattice/popups/LTPopupViewController.h"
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

class LTAlertViewController : public LTPopupViewController, public UIAlertViewDelegate {
public:
    explicit LTAlertViewController(std::optional<std::string> title = std::nullopt,
                                   std::optional<std::string> message = std::nullopt,
                                   Weak<LTAlertViewControllerDelegate> delegate = {});
    ~LTAlertViewController() override;

    Ref<LTAlertView> alertView();
    const Ref<Object>& userInfo() const { return userInfo_; }
    void setUserInfo(Ref<Object> info) { userInfo_ = std::move(info); }
    Weak<LTAlertViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<LTAlertViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    long addButtonWithTitleURL(const std::string& title, std::optional<std::string> URL);
    long addCancelButtonWithTitleURL(const std::string& title, std::optional<std::string> URL);
    std::optional<std::string> buttonURLAtIndex(long index) const { return URLs_.URLAtIndex(index); }

    // The alert shows in a window of its own; the view is not used.
    void showInView(const Ref<UIView>& view, bool animated) override;
    void dismissPopupViewControllerAnimated(bool animated) override;
    bool persistView(Dictionary&) override { return false; }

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
    Ref<Object> userInfo_;
    LTButtonURLs URLs_;
    Weak<LTAlertViewControllerDelegate> delegate_;
};

} // namespace zd
