// RegisterTableViewController: the form that creates an account on the
// current forum, at "zd://registerTableView".
//
// It first asks the add-on what the forum needs ("register" alone: a
// birthday or not, the rules as HTML), then shows the login details, a link
// to the rules and an agreement switch. Register checks the entries and
// sends them: vBulletin forums get the password's MD5 ("password_md5"),
// others the password. Creating an account is never sent twice by itself:
// when the connection fails the filled form stays and the alert offers to
// send again. "Complete" tells whether an e-mail must be answered first;
// dismissing it closes the form.
#pragma once

#include "core/addon/ZDAddonRequests.h"
#include "core/addon/ZDFailedSendAlert.h"
#include "lattice/tables/LTTableViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"

#include <string>

namespace zd {

class UIDatePicker;
class UISwitch;

class RegisterTableViewController : public LTTableViewController,
                                    public UITextFieldDelegate,
                                    public UIAlertViewDelegate,
                                    public ZDAddonRequestsDelegate {
public:
    enum Mode { Requirements = 0, Register = 1 };
    // The alert of a failed sending, with "Retry".
    static constexpr long RetryAlertTag = 3;

    RegisterTableViewController();
    ~RegisterTableViewController() override;

    // The first reply's "data": "birthday" and "rules".
    const Value& data() const { return data_; }

    const Ref<UITextField>& usernameField() const { return username_; }
    const Ref<UITextField>& passwordField() const { return password_; }
    const Ref<UITextField>& passwordConfirmField() const { return passwordConfirm_; }
    const Ref<UITextField>& emailField() const { return email_; }
    // Null when the forum asks for no birthday.
    const Ref<UITextField>& birthdayField() const { return birthday_; }
    const Ref<UIDatePicker>& birthdayPicker() const { return birthdayPicker_; }
    const Ref<UISwitch>& agreeSwitch() const { return agree_; }

    void loadView() override;
    void updateTableWithData();
    void forumRulesPressed();
    void birthdayChanged();
    void birthdayDoneClicked();
    void registerPressed();
    // False, with the alert, for a field left blank; a missing field
    // fails silently.
    bool stringLengthCheck(const Ref<UITextField>& field, const std::string& fieldName);

    // The local time zone's offset from GMT in whole hours, truncated
    // toward zero, and its name.
    static int timeZoneHours();
    static std::string timeZoneName();

    // UITextFieldDelegate
    // The birthday takes no typed text: it holds a date of its picker's,
    // or nothing once cleared.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField& field, NSRange range,
                                                                const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;
    // UIAlertViewDelegate
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;
    // ZDAddonRequestsDelegate
    void addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) override;
    bool addonRequestFailed(ZDFormDataRequest& request) override;
    void addonShowLoading(bool show) override;

protected:
    Ref<LTTableViewDelegate> createDelegate() override;
    void showLoading(bool show) override;

private:
    Value data_;
    Ref<UITextField> username_, password_, passwordConfirm_, email_, birthday_;
    Ref<UIDatePicker> birthdayPicker_;
    Ref<UISwitch> agree_;
    Ref<ZDAddonRequests> requests_;
    // The registration whose connection failed, kept for "Retry".
    ZDFailedSendAlert failedRequest_{RetryAlertTag};
};

} // namespace zd
