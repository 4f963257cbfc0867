/*
 * Runs the forum login from the typed fields to the stored credentials. The two fields are created
 * once when the view loads and put into the table at each appearance; the Login button and the
 * keyboard's return key both lead to doLogin, which shows the overlay and hands a "login" request
 * to requests_. The answer comes back through the addon methods as a refusal, an ended request or
 * a success, and only an authenticated success changes the shared DataManager. isModal_ then
 * decides between dismissing the sheet and refreshing the other screens before popping.
 */
#include "screens/account/LoginViewController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/views/ProgressHUD.h"
#include "net/NKFormDataRequest.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/account/FormFields.h"
#include "screens/account/KeychainNotices.h"
#include "screens/common/ScreenRotation.h"

namespace zd {

namespace {

std::string tr(std::string_view text) { return localizedString(text); }

// An option of the build's, localised, when it is set.
std::optional<std::string> optionText(const char* key) {
    // A key that is present counts as set whatever its text is, so a caller's value_or fallback
    // applies only when the key is absent.
    const Value& options = DataManager::sharedDataManager()->options();
    if (!options.contains(key)) return std::nullopt;
    return tr(options[key].stringValue());
}

// The screens that show what a login changes, in the order they hear of it.
constexpr const char* RefreshNotifications[] = {"refreshCurrentMenuTabs", "refreshForumList", "refreshPMs",
                                                "refreshProfile",         "refreshSubs",      "refreshThread"};

} // namespace

// Only the pushed face takes a tab bar item, adjusts to the keyboard and clears the login state;
// the modal constructor leaves DataManager's flag as it finds it.
LoginViewController::LoginViewController() : LTTableViewController(UITableViewStyleGrouped) {
    setUp();
    setTabBarItem(make<UITabBarItem>(tr("Login"), UIImage::imageNamed("tabLogin.png"), 0));
    // Opening the form ends the logged-in state.
    DataManager::sharedDataManager()->setLoggedIn(false);
    setAutoresizesForKeyboard(true);
}

LoginViewController::LoginViewController(Modal) : LTTableViewController(UITableViewStyleGrouped) {
    setUp();
    isModal_ = true;
}

LoginViewController::~LoginViewController() = default;

void LoginViewController::setUp() {
    requests_ = make<ZDAddonRequests>(*this);
    setTitle(tr("Login"));
    setVariableHeightRows(true);
}

void LoginViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    hud_ = make<ProgressHUD>(view());
    view()->addSubview(hud_);

    Weak<UITextFieldDelegate> delegate = weakSelf<LoginViewController>();
    username_ = makeFormField(optionText("ZD_LOGIN_USERNAME_FIELD_TEXT").value_or(tr("User Name")), delegate);
    username_->setReturnKeyType(UIReturnKeyGo);
    password_ = makeFormField(tr("Password"), delegate);
    password_->setSecureTextEntry(true);
    password_->setReturnKeyType(UIReturnKeyGo);
}

void LoginViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    // The list is rebuilt around the same field objects that viewDidLoad made, so text typed
    // earlier is still there when the screen comes back.
    updateDataSource();
    sizeHUD();
}

void LoginViewController::sizeHUD() {
    if (!hud_) return;
    CGRect screen = UIScreen::mainScreen()->bounds();
    CGSize size = screen.size;
    // The screen bounds are taken as portrait whichever way the device is held, so landscape swaps
    // the sides: 320 by 480 becomes 480 by 320. The overlay's frame is fixed numbers, so this has
    // to run again after a rotation.
    if (UIInterfaceOrientationIsLandscape(interfaceOrientation())) std::swap(size.width, size.height);
    hud_->setFrame(CGRectMake(0, 0, size.width, size.height));
}

void LoginViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    sizeHUD();
}

bool LoginViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

void LoginViewController::updateDataSource() {
    setDataSource(LTListDataSource::dataSourceWithItems({username_, password_}));
    tableView()->setSeparatorColor(UIColor::colorWithWhite(0.9, 1.0));
}

void LoginViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    if (DataManager::sharedDataManager()->loggedIn()) return;
    // The field's row must be in the window before the field can edit.
    tableView()->layoutIfNeeded();
    username_->becomeFirstResponder();
}

// ---- Fields

void LoginViewController::textFieldDidBeginEditing(UITextField&) {
    Ref<LoginViewController> screen = self<LoginViewController>();
    navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction(screen, &LoginViewController::cancelPressed)));
    navigationItem()->setLeftBarButtonItem(
        make<UIBarButtonItem>(tr("Login"), UIBarButtonItemStyleDone, UIAction(screen, &LoginViewController::doLogin)));
}

bool LoginViewController::textFieldShouldBeginEditing(UITextField& field) {
    // The return key announces what textFieldShouldReturn will do: Next while the other field is
    // empty, otherwise Go. Editing the password while the name holds "ann" gives Go; editing the
    // name while the password is empty gives Next. This replaces the Go set in viewDidLoad.
    const Ref<UITextField>& other = &field == username_.get() ? password_ : username_;
    field.setReturnKeyType(other->text().empty() ? UIReturnKeyNext : UIReturnKeyGo);
    return true;
}

bool LoginViewController::textFieldShouldReturn(UITextField& field) {
    bool haveName = !username_->text().empty(), havePassword = !password_->text().empty();
    // With something missing, return moves to the other field when that one is empty, the name
    // coming first. Return on an empty name, or on an empty password with the name filled, matches
    // no branch: the focus stays and nothing is sent.
    if (haveName && havePassword) doLogin();
    else if (!haveName && &field == password_.get()) username_->becomeFirstResponder();
    else if (haveName && &field == username_.get()) password_->becomeFirstResponder();
    return false;
}

void LoginViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long) {
    if (alert.tag() == RefusalAlertTag) username_->becomeFirstResponder();
}

// ---- Logging in

void LoginViewController::doLogin() {
    if (username_->text().empty()) {
        showErrorAlert(optionText("ZD_LOGIN_USERNAME_ERROR_TEXT").value_or(tr("You must enter your user name to login.")));
        return;
    }
    if (password_->text().empty()) {
        showErrorAlert(tr("You must enter your password to login."));
        return;
    }
    hud_->setLabelText(tr("Logging in..."));
    hud_->show(true);
    username_->resignFirstResponder();
    password_->resignFirstResponder();

    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(
        LoginMode, "login", {{"username", username_->text()}, {"password", password_->text()}});
    // No request means no later callback to hide the overlay, so it is taken down here before the
    // alert.
    if (!request) {
        hud_->hide(true);
        showErrorAlert(DataManager::noForumAddressError().localizedDescription());
        return;
    }
    DataManager& data = *DataManager::sharedDataManager();
    // The push user name goes along only while tryingToUsePush holds, and the zd_b mark only when
    // the edition is branded as well.
    if (data.tryingToUsePush()) {
        request->setPostValue(data.pushUserName(), "zd_username");
        if (zdIsBranded) request->setPostValue("1", "zd_b");
    }
    requests_->start(request);
}

void LoginViewController::cancelPressed() {
    // The sheet posts the same notification on cancel as after a login, so the notification alone
    // does not tell a listener whether a login took place.
    if (isModal_) {
        dismissModalViewControllerAnimated(true);
        NotificationCenter::defaultCenter().post(ModalLoginDisappearedNotification);
        return;
    }
    username_->resignFirstResponder();
    password_->resignFirstResponder();
    removeBarButtons();
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LoginViewController::removeBarButtons() {
    navigationItem()->setRightBarButtonItem(nullptr);
    navigationItem()->setLeftBarButtonItem(nullptr);
}

// Only hiding is acted on, because doLogin has already shown the overlay with its own text before
// the request starts.
void LoginViewController::addonShowLoading(bool show) {
    if (!show && hud_) hud_->hide(true);
}

bool LoginViewController::addonReplyRefused(ZDFormDataRequest&, const AddonReply& reply) {
    auto alert = make<UIAlertView>(tr("Error"), reply.message(), weakSelf<LoginViewController>(), tr("OK"));
    alert->setTag(RefusalAlertTag);
    alert->show();
    return true;
}

void LoginViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // A connection error leaves the form as it was; a reply that is not
    // JSON (the report is up) closes the pushed screen.
    if (request.error()) return;
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LoginViewController::addonReplySucceeded(ZDFormDataRequest&, const AddonReply& reply) {
    const Value& result = reply.data();
    // Not authenticated: the overlay is gone and the form stays as it is.
    if (result["authenticated"].intValue() == 0) return;
    if (zdIsBranded) reregisterPush(reply);

    DataManager& data = *DataManager::sharedDataManager();
    // The forum's id and the typed pair are read here, before the fields are emptied further down,
    // so the background store does not depend on the form afterwards.
    Value forum = data.getCurrentForumInfo();
    // The keyring may ask the person something or be slow to answer: the
    // screen goes on meanwhile, and hears later whether the pair was kept.
    data.credentials().storeForumCredentialsInBackground(forum["forumID"].stringValue(),
                                                         {username_->text(), password_->text()},
                                                         tellWhatTheKeychainDid);
    // The flag does not wait for the keychain: a login that cannot be stored still counts for this
    // run, and the screens refreshed below find it already set.
    data.setLoggedIn(true);
    // The logged-in name comes from the reply when it gives one, while the keychain gets the typed
    // one: typing "ann" and being answered "Ann" stores "ann" and sets "Ann".
    if (result.contains("username")) data.setLoggedInUsername(result["username"].stringValue());

    // The sheet ends here: it posts its own notification and none of the refresh ones.
    if (isModal_) {
        dismissModalViewControllerAnimated(true);
        NotificationCenter::defaultCenter().post(ModalLoginDisappearedNotification);
        return;
    }
    username_->setText("");
    password_->setText("");
    removeBarButtons();
    // Posting may let screens drop their references to this one.
    Ref<LoginViewController> keep = self<LoginViewController>();
    for (const char* name : RefreshNotifications) NotificationCenter::defaultCenter().post(name);
    if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LoginViewController::reregisterPush(const AddonReply& reply) {
    DataManager& data = *DataManager::sharedDataManager();
    if (!data.usingPush()) return;
    std::optional<URL> url = URL::parse(ZDFormDataRequest::centralServiceURL());
    if (!url) return;
    const Value& envelope = reply.envelope();
    // The counts come from the envelope around the reply's data, not from the data that
    // addonReplySucceeded reads, and go out as one figure.
    const std::int64_t notices = reply::sumOfCounts(reply::count(envelope["pm_notices"]), reply::count(envelope["sub_notices"]));
    // Fire and forget: no delegate, the reply is not read.
    Ref<NKFormDataRequest> request = NKFormDataRequest::requestWithURL(std::move(*url));
    request->setPostValue("push", "cmd");
    request->setPostValue(data.pushUserName(), "username");
    request->setPostValue(data.pushPassword(), "password");
    request->setPostValue(DataManager::deviceTokenDescription(data.deviceToken()), "token");
    request->setPostValue(reply::countText(notices), "notices");
    request->setPostValue(data.getCurrentForumInfo()["forumID"].stringValue(), "forumid");
    request->setPostValue("1", "branded");
    request->setPostValue("1", "active");
    ZDAddonCommands::limitSends(*request);
    request->startAsynchronous();
}

} // namespace zd
