// LoginViewController: the form that logs in to the current forum with a
// user name and a password.
//
// Two faces: pushed at "zd://loginView" (opening it ends the logged-in
// state), and the modal sheet at "zd://loginView/modal" that the forum tab
// bar opens for a forum that admits members only. On success it stores the
// credentials in the keychain under the forum's id and marks the forum
// logged in; the sheet then closes with "modalLoginDisappeared", the pushed
// screen tells the other screens to refresh and goes. A refusal shows the
// forum's message and puts the focus back on the user name; a reply that
// is not JSON shows the Parse Error report and closes the pushed screen.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"

namespace zd {

class ProgressHUD;

inline constexpr const char* ModalLoginDisappearedNotification = "modalLoginDisappeared";

class LoginViewController : public LTTableViewController,
                            public UITextFieldDelegate,
                            public UIAlertViewDelegate,
                            public ZDAddonRequestsDelegate {
public:
    static constexpr int LoginMode = 0;
    // The alert of the forum's refusal.
    static constexpr long RefusalAlertTag = 2;

    // The pushed face.
    LoginViewController();
    // The modal face.
    struct Modal {};
    explicit LoginViewController(Modal);
    ~LoginViewController() override;

    bool isModal() const { return isModal_; }
    const Ref<UITextField>& usernameField() const { return username_; }
    const Ref<UITextField>& passwordField() const { return password_; }
    const Ref<ProgressHUD>& hud() const { return hud_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    void updateDataSource();
    // Checks both fields, then sends "login".
    void doLogin();
    void cancelPressed();

    // UITextFieldDelegate
    void textFieldDidBeginEditing(UITextField& field) override;
    bool textFieldShouldBeginEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;
    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;

private:
    void setUp();
    void sizeHUD();
    void removeBarButtons();
    // The branded edition registers the device with the push account again.
    void reregisterPush(const AddonReply& reply);

    Ref<UITextField> username_, password_;
    Ref<ProgressHUD> hud_;
    Ref<ZDAddonRequests> requests_;
    bool isModal_ = false;
};

} // namespace zd
