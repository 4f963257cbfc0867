/*
 * Shows either the stored push account with a logout button or a form to log in or create one, and
 * keeps that choice in step with the central service. An appearance waits for the account to be
 * read, then asks the service about it or shows the form. Requests go out through
 * sendToCentralService with a mode, and the addon callbacks use that mode to update DataManager
 * and call updateTable, which picks the face from usingPush. In the branded edition a login or
 * logout is also passed on to the current forum.
 */
#include "screens/account/NotificationSettingsViewController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/account/FormFields.h"
#include "screens/account/KeychainNotices.h"
#include "screens/account/NotificationTableDataSource.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ScreenRotation.h"

namespace zd {

namespace {

// Section 0 holds the explanation, so the form is section 1. Its rows are name 0, password 1,
// switch 2 and button 3; with Create Account on, the e-mail goes in at row 2 and moves the switch
// to 3 and the button to 4. updateTable and createSwitched must agree on this order.
constexpr long FormSection = 1;
constexpr long EmailRow = 2;

std::string tr(std::string_view text) { return localizedString(text); }

Ref<LTTableLongTextItem> longText(std::string text) { return LTTableTextItem::itemWithText<LTTableLongTextItem>(std::move(text)); }

} // namespace

NotificationSettingsViewController::NotificationSettingsViewController()
    : LTTableViewController(UITableViewStyleGrouped), requests_(make<ZDAddonRequests>(*this)) {
    if (zdIsBranded) {
        setTitle(tr("Push"));
        navigationItem()->setTitle(tr("Push Settings"));
        setTabBarItem(make<UITabBarItem>(tr("Push"), UIImage::imageNamed("tabPush.png"), 0));
    } else {
        setTitle(tr("Notification Settings"));
    }
    setVariableHeightRows(true);
    setAutoresizesForKeyboard(true);
}

NotificationSettingsViewController::~NotificationSettingsViewController() = default;

Ref<LTTableViewDelegate> NotificationSettingsViewController::createDelegate() {
    return make<NotificationTableDelegate>(self<LTTableViewController>());
}

void NotificationSettingsViewController::showLoading(bool show) {
    if (show)
        setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Loading...")));
    else
        setLoadingView(nullptr);
}

void NotificationSettingsViewController::addonShowLoading(bool show) { showLoading(show); }

void NotificationSettingsViewController::viewWillAppear(bool animated) {
    if (Ref<UINavigationController> navigation = navigationController()) {
        navigation->navigationBar()->setHidden(false);
        navigation->setNavigationBarHidden(false);
    }
    LTTableViewController::viewWillAppear(animated);
    // The stored account may still be on its way from the keyring (whose
    // unlock prompt can wait on the person): the screen shows it loading
    // and decides when the account is known, never the form before that.
    if (waitingForPushAccount_) return;
    // Flag and overlay are set before the call, so showStoredAccount can undo both even if the
    // callback runs at once. While the flag is up, another appearance returns early and queues no
    // second callback. The weak reference lets the screen go while the keyring is still busy.
    waitingForPushAccount_ = true;
    showLoading(true);
    Weak<NotificationSettingsViewController> weak = weakSelf<NotificationSettingsViewController>();
    DataManager::sharedDataManager()->afterPushAccountRead([weak] {
        if (Ref<NotificationSettingsViewController> me = weak.lock()) me->showStoredAccount();
    });
}

void NotificationSettingsViewController::showStoredAccount() {
    waitingForPushAccount_ = false;
    showLoading(false);
    DataManager& data = *DataManager::sharedDataManager();
    if (data.usingPush())
        sendToCentralService(GetPush, {{"username", data.pushUserName()}, {"password", data.pushPassword()}});
    else
        updateTable();
}

void NotificationSettingsViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    reloadFormAfterTurn(*tableView());
}

bool NotificationSettingsViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

// ---- The form

void NotificationSettingsViewController::updateTable() {
    // The whole table is rebuilt from the push state. The form's fields are made anew each time,
    // so typed text is lost and the Create Account switch starts off again. Code that still needs
    // the text must read it first, as the LoginOrCreate branch of addonReplySucceeded does with
    // the password.
    DataManager& data = *DataManager::sharedDataManager();
    std::vector<LTSectionedDataSource::Rows> sections;
    if (data.usingPush()) {
        std::string status =
            data.pushVerified()
                ? tr("You are currently logged into the Zendrel push notification service with the user name below.  "
                     "If you wish to temporarily stop receiving push notifications, you can log out.")
                : tr("You are currently logged into the Zendrel push notification service with the user name below, "
                     "however you have not activated your account yet.  You will not get push updates from your "
                     "favorite forums until you activate your account.  Check your e-mail for the verification "
                     "message, or visit ") +
                      ZDFormDataRequest::centralServiceBaseURL() + "/?p=push" + tr(" and log in there.");
        sections.push_back({longText(std::move(status)),
                            LTTableCaptionItem::itemWithTextCaption(data.pushUserName(), tr("User Name:"))});
        auto logout = ButtonTableItem::itemCenterButtonText(
            UIAction(self<NotificationSettingsViewController>(), &NotificationSettingsViewController::doLogout),
            tr("Logout"));
        logout->setGray(false);
        sections.push_back({logout});
        // The account face has no form. The null members tell createOn, formIsComplete,
        // resignTextFields and doLogin so, which is why they are cleared together.
        username_ = password_ = email_ = nullptr;
        create_ = nullptr;
        button_ = nullptr;
    } else {
        Weak<UITextFieldDelegate> delegate = weakSelf<NotificationSettingsViewController>();
        username_ = makeFormField(tr("User Name"), delegate);
        password_ = makeFormField(tr("Password"), delegate);
        password_->setSecureTextEntry(true);
        email_ = makeFormField(tr("E-Mail Address"), delegate);
        email_->setKeyboardType(UIKeyboardTypeEmailAddress);
        create_ = make<UISwitch>();
        create_->addTarget(
            UIAction(self<NotificationSettingsViewController>(), &NotificationSettingsViewController::createSwitched),
            UIControlEventValueChanged);
        button_ = ButtonTableItem::itemCenterButtonText(
            UIAction(self<NotificationSettingsViewController>(), &NotificationSettingsViewController::doLogin),
            tr("Login"));
        button_->setGray(false);
        sections.push_back({longText(tr(
            "The push notification service is complete FREE. To start using the Zendrel push notification service, "
            "you will need to sign in with your Zendrel push user name and password.  If you need to create an "
            "account, choose \"Create Account\" and fill out the required information."))});
        sections.push_back(
            {username_, password_, LTTableControlItem::itemWithCaption(tr("Create Account"), create_), button_});
        // Three empty sections follow the two built ones. The titles take their number from the
        // result: five here, two when an account is on show.
        sections.resize(5);
    }
    std::vector<std::string> titles(sections.size());
    setDataSource(make<NotificationTableDataSource>(std::move(sections), std::move(titles)));
}

bool NotificationSettingsViewController::createOn() const { return create_ && create_->isOn(); }

// Changes the table in place instead of calling updateTable, so the text already typed stays. The
// account face has no button_, and a data source without the form section leaves nothing to
// change.
void NotificationSettingsViewController::createSwitched() {
    auto source = std::dynamic_pointer_cast<NotificationTableDataSource>(dataSource());
    if (!source || !button_ || source->items().size() <= FormSection) return;
    std::vector<LTSectionedDataSource::Rows> lists = source->items();
    LTSectionedDataSource::Rows& rows = lists[FormSection];
    bool on = createOn();
    UITableViewRowAnimation animation = on ? UITableViewRowAnimationTop : UITableViewRowAnimationBottom;
    // Taken before the insert or delete, because a table view reads reloaded rows by their place
    // before the batch: row 3 when the e-mail is coming in (four rows so far), row 4 when it is
    // going out (five rows so far).
    auto buttonRow = static_cast<long>(rows.size()) - 1;
    auto login = UIAction(self<NotificationSettingsViewController>(), &NotificationSettingsViewController::doLogin);
    const Ref<UITableView>& table = tableView();
    table->beginUpdates();
    if (on) {
        rows.insert(rows.begin() + EmailRow, email_);
        table->insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(EmailRow, FormSection)}, animation);
        button_->setCenterButtonText(login, tr("Create Account"));
    } else {
        rows.erase(rows.begin() + EmailRow);
        table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(EmailRow, FormSection)}, animation);
        button_->setCenterButtonText(login, tr("Login"));
    }
    // The data source must have the new rows before endUpdates, when a table view compares its row
    // counts with the inserts and deletes announced. Until this point only a copy of the lists was
    // edited.
    source->setItems(std::move(lists));
    table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(buttonRow, FormSection)}, animation);
    table->endUpdates();
}

void NotificationSettingsViewController::resignTextFields() {
    for (const Ref<UITextField>& field : {username_, password_, email_})
        if (field) field->resignFirstResponder();
}

// A null username_ means the account face; the fields are made and cleared together, so that one
// test covers the others. The e-mail counts only while the switch is on.
bool NotificationSettingsViewController::formIsComplete() const {
    return username_ && !username_->text().empty() && !password_->text().empty() &&
           (!createOn() || !email_->text().empty());
}

bool NotificationSettingsViewController::textFieldShouldBeginEditing(UITextField& field) {
    // Works out whether this field is the last one missing, in which case return will send the
    // form. With the switch off the e-mail counts as done, so editing the password with a name
    // filled gives Go. With the switch on and the e-mail still empty, the same field gives Next.
    bool emailDone = !createOn() || !email_->text().empty();
    bool completes = false;
    if (&field == username_.get()) completes = !password_->text().empty() && emailDone;
    else if (&field == password_.get()) completes = !username_->text().empty() && emailDone;
    else if (&field == email_.get()) completes = !username_->text().empty() && !password_->text().empty();
    field.setReturnKeyType(completes ? UIReturnKeyGo : UIReturnKeyNext);
    return true;
}

bool NotificationSettingsViewController::textFieldShouldReturn(UITextField&) {
    if (formIsComplete()) {
        resignTextFields();
        doLogin();
        return false;
    }
    // The first empty field in form order gets the focus. The last branch is reached only with
    // name and password filled, and so only with the switch on, when the e-mail row is in the
    // table.
    if (username_->text().empty()) username_->becomeFirstResponder();
    else if (password_->text().empty()) password_->becomeFirstResponder();
    else email_->becomeFirstResponder();
    return false;
}

void NotificationSettingsViewController::doLogin() {
    if (!username_) return;
    bool creating = createOn();
    if (username_->text().empty()) {
        showErrorAlert(creating ? tr("You must enter a user name to create an account.")
                                : tr("You must enter your user name to login."));
        return;
    }
    if (password_->text().empty()) {
        showErrorAlert(creating ? tr("You must enter a password to create an account.")
                                : tr("You must enter your password to login."));
        return;
    }
    if (creating && email_->text().empty()) {
        showErrorAlert(tr("You must enter your e-mail address to create an account."));
        return;
    }
    // Both cases go out as LoginOrCreate with the same command; the email and create fields are
    // what tells the service that a new account is wanted.
    std::string token = DataManager::deviceTokenDescription(DataManager::sharedDataManager()->deviceToken());
    if (creating)
        sendToCentralService(LoginOrCreate, {{"username", username_->text()},
                                             {"password", password_->text()},
                                             {"email", email_->text()},
                                             {"create", "1"},
                                             {"token", token},
                                             {"active", "1"}});
    else
        sendToCentralService(LoginOrCreate, {{"username", username_->text()},
                                             {"password", password_->text()},
                                             {"token", token},
                                             {"active", "1"}});
}

// Nothing local changes yet: the stored account is dropped when the service answers, whether it
// accepts or refuses, and stays when the request ends with an alert.
void NotificationSettingsViewController::doLogout() {
    DataManager& data = *DataManager::sharedDataManager();
    sendToCentralService(Logout, {{"username", data.pushUserName()}, {"password", data.pushPassword()}, {"active", "0"}});
}

// ---- Requests

void NotificationSettingsViewController::sendToCentralService(Mode mode,
                                                              std::initializer_list<NKFormValuePart> fields) {
    std::optional<URL> url = URL::parse(ZDFormDataRequest::centralServiceURL());
    if (!url) return;
    Ref<ZDFormDataRequest> request = ZDFormDataRequest::requestWithURL(std::move(*url));
    // The mode stays on the request for the callbacks to switch on, while the service is sent cmd.
    // Logout and LoginOrCreate both send "push" and differ in the active field, "0" for the one
    // and "1" for the other.
    request->setMode(mode);
    request->setPostValue(mode == GetPush ? "getpush" : "push", "cmd");
    for (const NKFormValuePart& field : fields) request->setPostValue(field.value, field.key);
    requests_->start(request, {.showLoading = true});
}

bool NotificationSettingsViewController::addonReplyRefused(ZDFormDataRequest& request, const AddonReply&) {
    // A refused "getpush" says nothing about the account: it stays. A
    // refused login or logout forgets it.
    if (request.mode() != GetPush) {
        // The account is dropped before the table is rebuilt, since updateTable asks usingPush
        // which face to show.
        DataManager::sharedDataManager()->logoutPush(tellWhatThePushLogoutLeft);
        updateTable();
    }
    return false;
}

// A login or logout that ends this way leaves the table alone, so a filled form keeps its text.
void NotificationSettingsViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // The stored account could not be checked: show it as it stands, so
    // that the person can still log out, rather than an empty screen.
    if (request.mode() == GetPush) updateTable();
}

void NotificationSettingsViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    DataManager& data = *DataManager::sharedDataManager();
    const Value& result = reply.data();
    switch (request.mode()) {
    case GetPush:
        // No data: the service says the account is gone.
        if (result.isNull()) data.logoutPush(tellWhatThePushLogoutLeft);
        else data.setPushVerified(result["verified"].boolValue());
        updateTable();
        break;
    case Logout: {
        // The name is copied and the forum told before logoutPush, so that the message names the
        // account being left.
        std::string name = data.pushUserName();
        tellForumOfLogout(name);
        // Logged out all the same; a keyring that keeps the account is told.
        data.logoutPush(tellWhatThePushLogoutLeft);
        updateTable();
        break;
    }
    case LoginOrCreate: {
        // Both answers are kept as plain values for the callbacks below, which may run after the
        // screen and its switch are gone.
        const bool verified = result["verified"].boolValue();
        const bool created = createOn();
        if (created)
            make<UIAlertView>("",
                              tr("Your account was created successfully.  An e-mail has been sent to the address you "
                                 "specified.  To active your account, please follow the link in the e-mail.  You "
                                 "will be logged in, but you will not receive notifications until you verify your "
                                 "e-mail address."),
                              Weak<UIAlertViewDelegate>(), tr("OK"))
                ->show();
        // The keyring may wait on an unlock prompt or a daemon that does not
        // answer: the account is stored off the main loop, and the push
        // state follows from what the keyring kept.
        setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Saving...")));
        // The steps run in order: the keyring stores the pair, push starts with the device token,
        // and only then is the verified flag set and the person told. All but the work on the
        // table is done even if the screen has gone, as the callbacks hold it only weakly.
        Weak<NotificationSettingsViewController> weak = weakSelf<NotificationSettingsViewController>();
        data.credentials().storePushAccountInBackground(
            {std::string(result["username"].stringValue()), password_->text()},
            [weak, verified, created](const KeychainStoreResult& stored) {
                DataManager& data = *DataManager::sharedDataManager();
                // The result is copied into the inner callback, because the reference belongs to
                // the outer call and may no longer be valid once push has started.
                data.initPushWithToken(data.deviceToken(), [weak, verified, created, stored] {
                    // A new account is unverified until its e-mail is
                    // answered, whatever the reply says.
                    DataManager::sharedDataManager()->setPushVerified(verified && !created);
                    tellWhatTheKeychainDidWithThePushAccount(stored);
                    // The forum hears of the account only when it was stored without an error; the
                    // verified flag above is set either way.
                    if (!stored.error) tellForumOfLogin();
                    if (Ref<NotificationSettingsViewController> me = weak.lock()) {
                        me->setLoadingView(nullptr);
                        me->updateTable();
                    }
                });
            });
        break;
    }
    default: break;
    }
}

// ---- The branded edition's forum

void NotificationSettingsViewController::tellForumOfLogout(const std::string& pushName) {
    if (!zdIsBranded || !DataManager::sharedDataManager()->loggedIn()) return;
    if (Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(0, "remove_zd_user", {{"zd_username", pushName}})) {
        // Without a delegate the outcome does not reach the callbacks above, so a failed notice
        // neither holds up nor undoes the push logout.
        request->setDelegate({});
        ZDAddonCommands::limitSends(*request);
        request->startAsynchronous();
    }
}

// Called from a callback that has only a weak hold on the screen, so it works from DataManager and
// must not touch the form's fields.
void NotificationSettingsViewController::tellForumOfLogin() {
    DataManager& data = *DataManager::sharedDataManager();
    if (!zdIsBranded || !data.loggedIn()) return;
    // The forum's login is read off the main loop, as the keyring may ask
    // to be unlocked first; a login that cannot be read is sent empty.
    const std::string forumID(data.getCurrentForumInfo()["forumID"].stringValue());
    // The id is captured as the key for finding the one login asked for. The push name is read
    // only when the request is built, after the keyring has answered.
    data.credentials().forumLoginsInBackground({forumID}, [forumID](const ForumLogins& logins) {
        auto stored = logins.find(forumID);
        const Credentials login = stored == logins.end() ? Credentials() : stored->second;
        if (Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(
                0, "login",
                {{"username", login.username},
                 {"password", login.password},
                 {"zd_username", DataManager::sharedDataManager()->pushUserName()},
                 {"zd_b", "1"}})) {
            request->startAsynchronous();
        }
    });
}

} // namespace zd
