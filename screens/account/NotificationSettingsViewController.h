// NotificationSettingsViewController: the push account at the central
// service, at "zd://notificationSettings" (one shared screen).
//
// While the stored account is still being read from the keyring (whose
// unlock prompt may wait on the person) it shows "Loading...". Logged out,
// it is a form to log in to the push account or, with "Create Account" on,
// to create one (the e-mail row slides in). Logged in, it says
// whether the account is verified, names it and offers Logout. Each time
// it appears while an account is stored it asks the service ("getpush")
// whether the account still stands: an answer without data forgets it.
// A login or creation stores the account in the keychain ("u-zd", "p-zd";
// off the main loop, telling the person when the keyring did not keep it)
// and registers this device; a refused login or logout forgets the
// account. The branded edition also tells the forum of the push account.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UITextField.h"

#include <initializer_list>

namespace zd {

class ButtonTableItem;
class UISwitch;

class NotificationSettingsViewController : public LTTableViewController,
                                           public UITextFieldDelegate,
                                           public ZDAddonRequestsDelegate {
public:
    // What a central-service reply answers.
    enum Mode { GetPush = 0, Logout = 1, LoginOrCreate = 2 };

    NotificationSettingsViewController();
    ~NotificationSettingsViewController() override;

    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // Checks the form, then logs in to the push account or creates it.
    void doLogin();
    void doLogout();
    // The "Create Account" switch changed: the e-mail row comes or goes.
    void createSwitched();
    // Builds the rows for the push state the data manager holds now.
    void updateTable();
    void resignTextFields();

    // The form's controls, made by updateTable in the logged-out state.
    const Ref<UITextField>& usernameField() const { return username_; }
    const Ref<UITextField>& passwordField() const { return password_; }
    const Ref<UITextField>& emailField() const { return email_; }
    const Ref<UISwitch>& createSwitch() const { return create_; }

    // UITextFieldDelegate
    bool textFieldShouldBeginEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;

    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) override;
    void addonRequestEndedWithAlert(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    // Once no read of the push account is on its way: the account checked
    // with the service, or the form.
    void showStoredAccount();
    void sendToCentralService(Mode mode, std::initializer_list<NKFormValuePart> fields);
    // The user name, password and (with the switch on) e-mail are filled.
    bool formIsComplete() const;
    bool createOn() const;
    // The branded edition's notes to the forum; nothing elsewhere.
    void tellForumOfLogout(const std::string& pushName);
    static void tellForumOfLogin();

    Ref<ZDAddonRequests> requests_;
    Ref<UITextField> username_, password_, email_;
    Ref<UISwitch> create_;
    Ref<ButtonTableItem> button_;
    bool waitingForPushAccount_ = false;
};

} // namespace zd
