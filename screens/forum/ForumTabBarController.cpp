/*
 * Opens one forum as a tab bar: it logs in to the forum, stores the settings from the reply in the
 * shared DataManager, and builds a screen for each tab that applies. Control runs from
 * withForumID() through start(), initialLoad() and logIn() to a reply callback, then
 * handleLoginReply() and setupTabs(). A notice to the central service travels alongside the login,
 * and its failure is held back until the forum has answered. Trouble with the forum ends in an
 * alert, and dismissing that alert leads to another try or to leaving the forum.
 */
#include "screens/forum/ForumTabBarController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ReportAlertView.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "core/state/KeychainCredentials.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/ProgressHUD.h"
#include "net/NKFormDataRequest.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "screens/account/KeychainNotices.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace zd {

namespace {

// Notifications are matched by these strings, so a changed spelling would stop delivery without
// any error.
constexpr const char* ModalLoginDisappeared = "modalLoginDisappeared";
constexpr const char* ReloadPMs = "reloadPMs";
constexpr const char* ReloadSubs = "reloadSubs";
// The home screens' notice page, and its first-run type.
constexpr const char* NoticeClass = "PopupNoticeViewController";
constexpr int NoticeFirstRun = 1;

std::string text(const Value& value) { return std::string{value.stringValue()}; }

// Every tab a forum can have, declared once. The table's order is the order
// a saved tab order is completed in; `defaultPosition` places the tab in a
// fresh install's order; `inBuild` is false where a build flag leaves the tab
// out. Engines that keep conversations rather than private messages open
// `conversationsAddress` where one is given. Run-time conditions (news needs
// the forum's CMS, the online list a recent add-on) stay in `setupTabs`.
struct ForumTab {
    const char* key;
    const char* address;
    // Null where the tab opens the same address on every forum engine.
    const char* conversationsAddress;
    // This differs from the table's order on purpose of use: "forums" is 0 and "current" is 1, so
    // a fresh order starts with the forums, while a saved order lacking both is completed with
    // "current" first.
    int defaultPosition;
    bool inBuild;
};

constexpr ForumTab forumTabs[] = {
    {"current", "zd://forumTableView/newthreads", nullptr, 1, true},
    {"forums", "zd://forumTableView/index", nullptr, 0, true},
    {"pms", "zd://PMs", "zd://conversations", 2, true},
    {"news", "zd://newsSection/-1", nullptr, 3, true},
    {"profile", "zd://profile", nullptr, 4, true},
    {"search", "zd://search", nullptr, 5, !zdF},
    {"subs", "zd://subscriptions", nullptr, 6, true},
    {"online", "zd://online", nullptr, 7, true},
    {"push", "zd://settings", nullptr, 8, zdIsBranded},
    {"help", "zd://help", nullptr, 9, true},
};

// The keys a saved order is completed with, in this order.
std::vector<std::string> knownKeys(const Value& extraTabs) {
    std::vector<std::string> keys;
    for (const ForumTab& tab : forumTabs)
        if (tab.inBuild) keys.emplace_back(tab.key);
    // Extra tabs follow the declared ones. A key that repeats a declared one may appear twice
    // here; tabOrder() adds it once, because it searches the order as it grows.
    if (extraTabs.isDictionary())
        for (const auto& [key, path] : extraTabs.dictionary()) keys.emplace_back(key);
    return keys;
}

// Keeps the strings of a list in order, each at its first place: ["pms", 3, "pms", "subs"] becomes
// pms, subs. The callers check that the value is an array first.
std::vector<std::string> keysOf(const Value& list) {
    std::vector<std::string> keys;
    for (const Value& key : list.array())
        if (key.isString() && std::find(keys.begin(), keys.end(), key.string()) == keys.end())
            keys.emplace_back(key.string());
    return keys;
}

// The classes whose screens hear that their tab's count changed.
std::vector<const char*> countScreenClasses(const std::string& key) {
    if (key == "subs") return {"SubscriptionViewController"};
    if (key == "pms") return {"PMTableViewController", "ConversationViewController"};
    return {};
}

} // namespace

// ---- Creation

ForumTabBarController::ForumTabBarController(const std::string& argument, const Value& query)
    : query_(query), requests_(make<ZDAddonRequests>(*this)) {
    setHidesBottomBarWhenPushed(true);
    DataManager& data = *DataManager::sharedDataManager();
    // The argument is a forum ID, optionally followed by a sub-forum: "12" opens forum 12, and
    // "12-5" opens forum 12 at sub-forum 5.
    const size_t dash = argument.find('-');
    if (dash == std::string::npos) {
        forumIDText_ = argument;
    } else {
        forumIDText_ = argument.substr(0, dash);
        // "12--1" has an empty second part: no sub-forum.
        const std::string sub = argument.substr(dash + 1, argument.find('-', dash + 1) - dash - 1);
        // Without a second dash find() returns npos, the length stays huge and substr() takes the
        // rest, so "12-5" gives "5". from_chars() leaves the value alone when the text is empty,
        // not a number or too large, and the zero set here then means no sub-forum.
        std::int32_t value = 0;
        std::from_chars(sub.data(), sub.data() + sub.size(), value);
        jumpToForum_ = value;
    }
    // The current forum is application-wide state. It is set before start() runs, because the
    // login and the stored credentials are looked up for the current forum.
    data.setCurrentForumID(Value(forumIDText_).integerValue());
}

// The requests were given a plain reference to this controller, and the overlay and the alert can
// outlive it. All three are cut off here so that none calls back into a destroyed object.
ForumTabBarController::~ForumTabBarController() {
    requests_->cancelAll();
    if (hud_) hud_->setDelegate(nullptr);
    if (retryAlert_) retryAlert_->setDelegate({});
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Construction and start are two steps because start() takes weak references to the controller,
// which exist only once make() has put it under shared ownership.
Ref<ForumTabBarController> ForumTabBarController::withForumID(const std::string& argument, const Value& query) {
    auto controller = make<ForumTabBarController>(argument, query);
    controller->start();
    return controller;
}

void ForumTabBarController::start() {
    auto self = this->self<ForumTabBarController>();
    hud_ = make<ProgressHUD>(view());
    view()->addSubview(hud_);
    setDelegate(Weak<UITabBarControllerDelegate>(self));
    tintMoreBar();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observers hold a weak reference, so a registration does not keep the controller alive,
    // and a notification that comes too late finds nothing to call.
    Weak<ForumTabBarController> weak = self;
    center.addObserver(self, UIApplicationWillEnterForegroundNotification, [weak](const Notification&) {
        if (auto screen = weak.lock()) screen->applicationWillEnterForeground();
    });
    center.addObserver(self, ModalLoginDisappeared, [weak](const Notification&) {
        if (auto screen = weak.lock()) screen->modalLoginDisappeared();
    });
    center.addObserver(self, SetCountsNotification, [weak](const Notification& notification) {
        if (auto screen = weak.lock()) screen->setCounts(notification);
    });

    LTURLCache::sharedCache()->removeAll(true);
    // Sent in every build and not waited for: its answer may come before or after that of the
    // login.
    send(ForumOpened, ZDFormDataRequest::centralServiceURL(), {{"cmd", "p"}, {"forumid", forumIDText_}});
    // A branded build starts its login from the first viewDidAppear() instead.
    if (!zdIsBranded) initialLoad();
}

// ---- Requests

void ForumTabBarController::send(RequestMode mode, const std::string& URL,
                                 std::vector<std::pair<std::string, Value>> fields) {
    // An address that does not parse becomes an empty URL, and the request is started all the
    // same.
    auto request = ZDFormDataRequest::requestWithURL(URL::parse(URL).value_or(zd::URL()));
    for (auto& [key, value] : fields) request->setPostValue(value, key);
    // The mode is what the reply callbacks use to tell a login, a push report and the opening
    // notice apart.
    request->setMode(mode);
    // Neither the central service nor the login speaks for the tabs'
    // counts: the tabs are built after the login, and ask for their own.
    requests_->start(request, {.passOnSharedKeys = false});
}

// Runs for the first login and again after Retry, after the login screen closes and, where the
// login is to be refreshed, on return to the foreground. The overlay is shown only once an
// endpoint is known, so the early exit has nothing to hide.
void ForumTabBarController::initialLoad() {
    DataManager& data = *DataManager::sharedDataManager();
    if (!ZDFormDataRequest::forumEndpointURL()) {
        showAlert(localizedString("Error"), DataManager::noForumAddressError().localizedDescription(), true);
        return;
    }
    hud_->setLabelText(localizedString("Loading..."));
    view()->bringSubviewToFront(hud_);
    hud_->show(true);
    // The keychain may wait on an unlock prompt or a daemon that does not
    // answer: it is read off the main loop, and only the latest read counts.
    const std::string forumID = text(data.getCurrentForumInfo()["forumID"]);
    // Each call takes a new number. If a second call makes it 2 while the first read is still out,
    // that read comes back carrying 1, no longer matches and is dropped, so it does not send a
    // login of its own.
    const int load = ++loginReads_;
    Weak<ForumTabBarController> weak = self<ForumTabBarController>();
    data.credentials().forumLoginsInBackground({forumID}, [weak, load, forumID](ForumLogins logins) {
        Ref<ForumTabBarController> me = weak.lock();
        if (!me || load != me->loginReads_) return;
        auto stored = logins.find(forumID);
        // A forum without a stored login gets an empty Credentials, and logIn() decides by
        // isComplete() whether to enter as a guest.
        me->logIn(stored == logins.end() ? Credentials() : stored->second);
    });
}

void ForumTabBarController::logIn(const Credentials& stored) {
    DataManager& data = *DataManager::sharedDataManager();
    // The endpoint is looked up again because time has passed in the background read. The overlay
    // is already up by now, so this exit has to hide it, unlike the one in initialLoad().
    std::optional<std::string> endpoint = ZDFormDataRequest::forumEndpointURL();
    if (!endpoint) {
        hud_->hide(true);
        showAlert(localizedString("Error"), DataManager::noForumAddressError().localizedDescription(), true);
        return;
    }
    // A guest login still has to be sent: its reply brings the version, the platform and the
    // settings that the tabs are built from.
    if (!stored.isComplete()) {
        send(GuestLogin, *endpoint, {{"cmd", "login"}});
        return;
    }
    hud_->setLabelText(localizedString("Logging in..."));
    std::vector<std::pair<std::string, Value>> fields = {
        {"cmd", "login"}, {"username", stored.username}, {"password", stored.password}};
    if (data.tryingToUsePush()) {
        fields.emplace_back("zd_username", data.pushUserName());
        if (zdIsBranded) fields.emplace_back("zd_b", 1);
    }
    send(CredentialLogin, *endpoint, std::move(fields));
}

namespace {

// Tells the central service's requests from the forum's own. Trouble with the forum ends the
// opening, while trouble with the central service must leave the tabs usable, so the callbacks
// decline these modes.
bool isCentral(int mode) {
    return mode == ForumTabBarController::PushReport || mode == ForumTabBarController::ForumOpened;
}

} // namespace

// Dismissing the report alert comes back to alertViewDidDismissWithButtonIndex(), which then
// offers Retry.
bool ForumTabBarController::addonReplyUnreadable(ZDFormDataRequest& request) {
    if (isCentral(request.mode())) return false;
    hud_->hide(true);
    forumTroubleTold();
    // Told as unreadable first; then the forum may be asked again.
    make<ReportAlertView>(request, Weak<UIAlertViewDelegate>(self<ForumTabBarController>()))->show();
    return true;
}

bool ForumTabBarController::addonReplyRefused(ZDFormDataRequest& request, const AddonReply& reply) {
    const int mode = request.mode();
    if (isCentral(mode)) return false;
    // Only the forum's refusal of the login it was sent drops it.
    if (mode == CredentialLogin)
        DataManager::sharedDataManager()->clearCredentialsForCurrentForum(tellWhatTheRefusedLoginLeft);
    // The alert that follows leaves the forum when it is dismissed, so the overlay must not stay
    // above it.
    hud_->hide(true);
    showAlert(localizedString("Error"), reply.message(), true);
    return true;
}

void ForumTabBarController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    const int mode = request.mode();
    // The opening notice runs beside the login, so its answer must not take away the overlay that
    // the login still needs.
    if (mode != ForumOpened) hud_->hide(true);

    const Value& data = reply.data();
    switch (mode) {
    case CredentialLogin:
    case GuestLogin:
        handleLoginReply(mode, data, reply.envelope());
        // The login reply is handled first. If that ended in an alert that leaves the forum,
        // forumTroubleTold() has already dropped the held failure, and the check below finds
        // nothing to report.
        forumAnswered_ = true;
        // The forum opens: the central service's trouble is news of its own.
        if (heldCentralFailure_) ZDFormDataRequest::reportFailure(*std::exchange(heldCentralFailure_, nullptr));
        break;
    case PushReport:
        if (!data["verified"].boolValue()) {
            DataManager::sharedDataManager()->setPushVerified(false);
            // No delegate is given, so dismissing this alert leaves the forum open, unlike the
            // alerts made by showAlert() with leaves set.
            make<UIAlertView>(
                "",
                localizedString("You have not yet verified your Zendrel push notification account.  Please check your "
                                "e-mail and click the link in the verification e-mail.  If you did not receive the "
                                "e-mail, log into your account at ") +
                    ZDFormDataRequest::centralWebSiteURL(),
                Weak<UIAlertViewDelegate>(), localizedString("OK"))
                ->show();
        }
        break;
    case ForumOpened:
        // Both keys are optional, and one that is absent leaves the data manager's value as it
        // was.
        if (data.isDictionary()) {
            DataManager& manager = *DataManager::sharedDataManager();
            if (const Value* sub = data.dictionary().find("affsubid")) manager.setAffiliateSubID(text(*sub));
            if (const Value* key = data.dictionary().find("affapi")) manager.setAffiliateAPIKey(text(*key));
        }
        break;
    }
}

void ForumTabBarController::handleLoginReply(int mode, const Value& data, const Value& envelope) {
    DataManager& manager = *DataManager::sharedDataManager();
    // A reply that names no version or platform is taken as 1.0 on vb38. Both are set before
    // setupTabs(), which picks addresses by platform and drops the online tab by version.
    manager.setForumVersion(data["v"].isNull() ? "1.0" : text(data["v"]));
    manager.setForumPlatform(data["p"].isNull() ? "vb38" : text(data["p"]));

    if (mode == CredentialLogin) {
        // The forum can answer without an error and still not accept the login. The stored
        // credentials are then cleared, and no tabs are built.
        if (!data["authenticated"].boolValue()) {
            manager.clearCredentialsForCurrentForum(tellWhatTheRefusedLoginLeft);
            showAlert(localizedString("Error"),
                      localizedString("The saved login and password are incorrect.  Zendrel is unable to "
                                      "automatically log you in."),
                      true);
            return;
        }
        manager.setLoggedIn(true);
        // applyForumSettings() only switches the CMS on, so it is switched off first. Otherwise
        // the news tab of a forum opened earlier would carry over to one without a CMS.
        manager.setShowCMS(false);
        applyForumSettings(data);
        if (!data["username"].isNull()) manager.setLoggedInUsername(text(data["username"]));
        // The notice counts are read from the envelope around the reply, not from its data.
        if (zdIsBranded && manager.usingPush())
            sendPushReport(reply::sumOfCounts(reply::count(envelope["pm_notices"]), reply::count(envelope["sub_notices"])),
                           false);
        // After a return from the background the tabs already exist. They are told to reload,
        // because building them again would replace the screens the user has open.
        if (reloggingIn_) {
            reloggingIn_ = false;
            NotificationCenter::defaultCenter().post(ReloadPMs);
            NotificationCenter::defaultCenter().post(ReloadSubs);
            return;
        }
        setupTabs(true);
        return;
    }

    const bool required = data["requires_authentication"].boolValue();
    manager.setShowCMS(false);
    applyForumSettings(data);
    if (required) {
        // Set before the login screen opens, because modalLoginDisappeared() reads it when that
        // screen closes. No tabs are built until a later login succeeds.
        requiresLogin_ = true;
        LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(LoginPath)->applyAnimated(true));
    } else if (reloggingIn_) {
        // A guest who returns to the application keeps the tabs as they are.
        reloggingIn_ = false;
    } else {
        setupTabs(false);
    }
}

// An absent key does not mean the same for every setting: most lines leave the stored value alone,
// while a missing "navbg" puts the default tint back.
void ForumTabBarController::applyForumSettings(const Value& data) {
    DataManager& manager = *DataManager::sharedDataManager();
    if (!data.isDictionary()) return;
    const Dictionary& settings = data.dictionary();
    if (const Value* cms = settings.find("cms"); cms && cms->boolValue()) {
        manager.setShowCMS(true);
        if (const Value* section = settings.find("cms_section")) manager.setDefaultCMSSection(section->integerValue());
    }
    // For "reg" and "albums" the presence of the key is what counts; its value is not read.
    if (settings.find("reg")) manager.setAllowRegistration(true);
    if (settings.find("albums")) manager.setAlbumsEnabled(true);
    // A "navbg" that is present but cannot be read as a colour keeps the current tint.
    if (const Value* navbg = settings.find("navbg")) {
        if (Ref<UIColor> tint = tintFromNavbg(navbg->stringValue())) manager.setNavbarTint(std::move(tint));
    } else {
        manager.setNavbarTint(manager.defaultNavbarTint());
    }
    if (const Value* account = settings.find("ana")) manager.analyticsStart(text(*account));
    if (zdIsBranded)
        if (const Value* application = settings.find("sn")) manager.initSocialNet(text(*application));
    if (const Value* publisher = settings.find("adpub")) manager.setAdPublisherID(text(*publisher));
}

// Reads three comma-separated numbers on a scale of 255: "51,102,153" gives 0.2, 0.4 and 0.6 at
// full opacity. Any other number of parts gives null, so "51,102" and an empty string set no tint.
Ref<UIColor> ForumTabBarController::tintFromNavbg(std::string_view navbg) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = navbg.find(',', start)) != std::string_view::npos; start = comma + 1)
        parts.emplace_back(navbg.substr(start, comma - start));
    // The loop stops at the last comma, so the part after it is added here.
    parts.emplace_back(navbg.substr(start));
    if (parts.size() != 3) return nullptr;
    CGFloat rgb[3];
    for (size_t i = 0; i < 3; ++i) rgb[i] = static_cast<CGFloat>(Value(parts[i]).integerValue()) / 255.0;
    return UIColor::colorWithRed(rgb[0], rgb[1], rgb[2], 1.0);
}

// Both ways carry the same fields. With plainRequest false the answer returns to
// addonReplySucceeded(), where an unverified push account is noticed; with true nobody reads it.
void ForumTabBarController::sendPushReport(std::int64_t notices, bool plainRequest) {
    DataManager& manager = *DataManager::sharedDataManager();
    std::vector<std::pair<std::string, Value>> fields = {
        {"cmd", "push"},
        {"username", manager.pushUserName()},
        {"password", manager.pushPassword()},
        {"token", DataManager::deviceTokenDescription(manager.deviceToken())},
        {"notices", notices},
        {"forumid", manager.getCurrentForumInfo()["forumID"]},
        {"branded", "YES"},
        {"active", 1}};
    if (!plainRequest) {
        send(PushReport, ZDFormDataRequest::centralServiceURL(), std::move(fields));
        return;
    }
    // The report of the counts goes without the client fields and without
    // anyone waiting for its answer.
    auto request = NKFormDataRequest::requestWithURL(
        URL::parse(ZDFormDataRequest::centralServiceURL()).value_or(zd::URL()));
    for (auto& [key, value] : fields) request->setPostValue(value, key);
    ZDAddonCommands::limitSends(*request);
    request->startAsynchronous();
}

bool ForumTabBarController::addonRequestFailed(ZDFormDataRequest& request) {
    if (request.mode() == ForumOpened) {
        // Where the forum and the central service are one server out of
        // reach (or the network is gone), both fail: the forum's own alert,
        // with Retry, tells it once. So the opening's report waits for the
        // forum's answer, and is told only if the forum opens.
        if (forumTroubleTold_) return true;
        // Once the forum has answered there is nothing left to wait for, so the failure is
        // declined here instead of being held.
        if (forumAnswered_) return false;
        // Holding a reference keeps the failed request alive until the login answers. A successful
        // answer reports it, and forumTroubleTold() discards it.
        heldCentralFailure_ = request.self<ZDFormDataRequest>();
        return true;
    }
    if (isCentral(request.mode())) return false;
    hud_->hide(true);
    offerRetry(ZDFormDataRequest::failureMessage(request));
    return true;
}

// ---- Alerts

void ForumTabBarController::showAlert(const std::string& title, const std::string& message, bool leaves) {
    // An empty delegate means that dismissing the alert changes nothing here. With leaves set, the
    // dismissal reaches this controller and ends in leaveForum().
    Weak<UIAlertViewDelegate> delegate;
    if (leaves) {
        delegate = self<ForumTabBarController>();
        forumTroubleTold();
    }
    make<UIAlertView>(title, message, delegate, localizedString("OK"))->show();
}

void ForumTabBarController::offerRetry(const std::string& message) {
    forumTroubleTold();
    // The alert is kept in a member so that its dismissal can be told from the others by identity.
    retryAlert_ = make<UIAlertView>(localizedString("Error"), message,
                                    Weak<UIAlertViewDelegate>(self<ForumTabBarController>()),
                                    localizedString("Cancel"), std::vector<std::string>{localizedString("Retry")});
    retryAlert_->show();
}

// Three outcomes meet here. A report alert is followed by the offer to retry, the Retry button
// starts initialLoad() again, and everything else, Cancel included, falls through to leaveForum().
void ForumTabBarController::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long buttonIndex) {
    if (dynamic_cast<ReportAlertView*>(&alert)) {
        offerRetry(localizedString("The forum's reply could not be read."));
        return;
    }
    if (&alert == retryAlert_.get()) {
        retryAlert_ = nullptr;
        if (buttonIndex != alert.cancelButtonIndex()) {
            initialLoad();
            return;
        }
    }
    leaveForum();
}

// Called whenever the user is about to be told of trouble with the forum. From then on a failure
// of the opening notice is kept quiet, and Retry does not clear the flag.
void ForumTabBarController::forumTroubleTold() {
    forumTroubleTold_ = true;
    heldCentralFailure_ = nullptr;
}

// Returns to the screen just below this one, even when others lie on top: with home, forum and
// thread on the stack, it goes back to home.
void ForumTabBarController::leaveForum() {
    Ref<UINavigationController> navigation = navigationController();
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    auto self = this->self<UIViewController>();
    auto found = std::find(stack.begin(), stack.end(), self);
    // The controller may already be off the stack, and then there is nothing to leave.
    if (found == stack.end()) return;
    // The first screen has none below it, so stepping back from it would go before the start of
    // the stack.
    if (found == stack.begin()) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    navigation->popToViewController(*(found - 1), true);
}

// ---- Tabs

const std::vector<std::string>& ForumTabBarController::defaultTabOrder() {
    // Every declared tab, those a build leaves out too: a key without a tab
    // is skipped when the tabs are built, as a saved key is.
    static const std::vector<std::string> order = [] {
        // Sorted once and then kept. The result begins forums, current, pms, news and ends with
        // push, help.
        std::vector<const ForumTab*> tabs;
        for (const ForumTab& tab : forumTabs) tabs.push_back(&tab);
        std::sort(tabs.begin(), tabs.end(),
                  [](const ForumTab* a, const ForumTab* b) { return a->defaultPosition < b->defaultPosition; });
        std::vector<std::string> keys;
        for (const ForumTab* tab : tabs) keys.emplace_back(tab->key);
        return keys;
    }();
    return order;
}

// The user's saved order wins, then the build's, then the default. A saved order is completed with
// the tabs it lacks, so ["pms", "forums"] continues with current, news, profile and so on. The
// build's order is taken as it stands, and tabs it leaves out stay out.
std::vector<std::string> ForumTabBarController::tabOrder(const Value& saved, const Value& buildOrder,
                                                         const Value& extraTabs) {
    if (saved.isArray()) {
        std::vector<std::string> order = keysOf(saved);
        for (const std::string& key : knownKeys(extraTabs))
            if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
        return order;
    }
    if (buildOrder.isArray()) return keysOf(buildOrder);
    return defaultTabOrder();
}

void ForumTabBarController::setupTabs(bool) {
    DataManager& manager = *DataManager::sharedDataManager();
    const Value& options = manager.options();
    // A null value for the references below to bind to when there are no options. It has to live
    // as long as they do, so it is a local and not a temporary.
    const Value none;
    const Value& extraTabs = options.isDictionary() ? options[ExtraTabsOption] : none;
    const Value& buildOrder = options.isDictionary() ? options[TabOrderKey] : none;
    const std::vector<std::string> order =
        tabOrder(DataManager::userDefaults().objectForKey(TabOrderKey), buildOrder, extraTabs);

    const bool conversations = manager.isXEN() || manager.isIPB();
    std::map<std::string, std::string, std::less<>> paths;
    for (const ForumTab& tab : forumTabs)
        if (tab.inBuild)
            paths[tab.key] = conversations && tab.conversationsAddress ? tab.conversationsAddress : tab.address;
    // Extra tabs are written after the declared ones, so an extra tab with a declared key replaces
    // that tab's address.
    if (extraTabs.isDictionary())
        for (const auto& [key, path] : extraTabs.dictionary()) paths[std::string{key}] = text(path);
    if (jumpToForum_ != 0) {
        std::string path = "zd://forumTableViewJump/" + std::to_string(jumpToForum_);
        const Value& title = query_.isDictionary() ? query_["title"] : none;
        if (title.isString())
            path += "?title=" + urlEncodeUsingEncoding(title.string(), UTF8StringEncoding).value_or("");
        paths["forums"] = path;
    }

    // A result of 1 is read as the first version being the newer, so a vBulletin forum at 1.2.6
    // has no online tab while one at 1.2.7 keeps it.
    const bool noOnline = (manager.isVB() && DataManager::versionCompare("1.2.7", manager.forumVersion()) == 1) ||
                          (manager.isPHPBB() && DataManager::versionCompare("1.0.0", manager.forumVersion()) == 1);
    std::vector<Ref<UIViewController>> tabs;
    // The map is keyed by plain pointers to the tabs' root screens, so entries from an earlier
    // build must go before those screens do.
    keys_.clear();
    // The order decides where a tab stands and the paths decide whether it exists: a key without
    // an address is passed over.
    for (const std::string& key : order) {
        if (key == "news" && !manager.showCMS()) continue;
        if (key == "online" && noOnline) continue;
        auto path = paths.find(key);
        if (path == paths.end()) continue;
        // Screens still to come have no path in the map yet: no tab.
        Ref<UIViewController> root = LTNavigator::navigator()->viewControllerForURL(path->second);
        if (!root) continue;
        // The key belongs to the root screen, not to the controller wrapped around it on the next
        // line, so later lookups go through rootOf().
        keys_[root.get()] = key;
        tabs.push_back(lt::rootControllerForController(root));
    }
    setViewControllers(std::move(tabs));
    // The new tabs' views may cover the overlay, so it is raised again.
    view()->bringSubviewToFront(hud_);
    tintMoreBar();

    // A tab can be selected only after it has been set. The loop searches by key because the
    // forums tab may stand anywhere in the order.
    if (jumpToForum_ != 0)
        for (const Ref<UIViewController>& tab : viewControllers())
            if (auto found = keys_.find(rootOf(tab).get()); found != keys_.end() && found->second == "forums")
                setSelectedViewController(tab);
}

std::vector<std::string> ForumTabBarController::tabKeys() const {
    std::vector<std::string> keys;
    for (const Ref<UIViewController>& tab : viewControllers()) {
        auto found = keys_.find(rootOf(tab).get());
        // A tab without a known key gives an empty string, so the result keeps the same positions
        // as the tabs.
        keys.push_back(found == keys_.end() ? std::string() : found->second);
    }
    return keys;
}

// Undoes the wrapping done in setupTabs(): a navigation controller gives the first screen of its
// stack, however deep the user has gone, and any other controller is its own root.
Ref<UIViewController> ForumTabBarController::rootOf(const Ref<UIViewController>& tab) {
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(tab)) {
        const auto& stack = navigation->viewControllers();
        return stack.empty() ? navigation->topViewController() : stack.front();
    }
    return tab;
}

void ForumTabBarController::setCounts(const Notification& notification) {
    if (!notification.userInfo.isDictionary()) return;
    const Dictionary& counts = notification.userInfo.dictionary();
    ClassRegistry& registry = ClassRegistry::shared();
    for (const Ref<UIViewController>& tab : viewControllers()) {
        Ref<UIViewController> root = rootOf(tab);
        auto key = keys_.find(root.get());
        if (key == keys_.end() || (key->second != "subs" && key->second != "pms")) continue;
        const bool subscriptions = key->second == "subs";
        const Value* count = counts.find(subscriptions ? "sub_notices" : "pm_notices");
        // A count that is null leaves the badge alone, while one that is missing is taken as 0 and
        // clears it.
        if (count && count->isNull()) continue;
        const std::int64_t n = count ? reply::count(*count) : 0;
        const Ref<UITabBarItem>& item = root->tabBarItem();
        // A badge showing 3 that gets 3 again is no change, so its screen is not told to reload. A
        // drop from 3 to 0 clears the badge and does count as one.
        bool changed = false;
        if (n >= 1 && item->badgeValue() != reply::countText(n)) {
            item->setBadgeValue(reply::countText(n));
            changed = true;
        } else if (n < 1 && !item->badgeValue().empty()) {
            item->setBadgeValue("");
            changed = true;
        }
        // The subscriptions tab is not marked for reloading while it is the selected one. The
        // messages tab is marked even then.
        if (!changed || (subscriptions && tab == selectedViewController())) continue;
        for (const char* className : countScreenClasses(key->second))
            if (registry.hasMethod(className, "setReloadOnAppear:"))
                registry.perform(root, className, "setReloadOnAppear:", {Value(true)});
    }

    // The icon badge and the push report belong to branded builds; the tab badges above are set in
    // every build.
    if (!zdIsBranded) return;
    const Value* pms = counts.find("pm_notices");
    const Value* subscriptions = counts.find("sub_notices");
    const std::int64_t total =
        reply::sumOfCounts(pms ? reply::count(*pms) : 0, subscriptions ? reply::count(*subscriptions) : 0);
    if (Ref<UIApplication> application = UIApplication::sharedApplication())
        application->setApplicationIconBadgeNumber(total);
    // The flag is raised on each return to the foreground and cleared after one report, so later
    // counts send nothing until the application comes back again.
    if (DataManager::sharedDataManager()->usingPush() && needsToUpdatePushServer_) {
        sendPushReport(total, true);
        needsToUpdatePushServer_ = false;
    }
}

void ForumTabBarController::tabBarControllerDidEndCustomizingViewControllersChanged(
    UITabBarController&, const std::vector<Ref<UIViewController>>& controllers, bool changed) {
    if (!changed) return;
    // Asked for without extra tabs, so the list holds just the tabs declared for this build.
    static const std::vector<std::string> saved = knownKeys(Value());
    Array order;
    for (const Ref<UIViewController>& tab : controllers) {
        auto key = keys_.find(rootOf(tab).get());
        // Extra tabs of the build are not saved: they come back at the end.
        if (key == keys_.end() || std::find(saved.begin(), saved.end(), key->second) == saved.end()) continue;
        order.push_back(Value(key->second));
    }
    // setupTabs() reads this list the next time the tabs are built. A tab that was not shown, such
    // as news on a forum without a CMS, is missing from it, and tabOrder() then adds it at the
    // end.
    DataManager::userDefaults().setObject(Value(std::move(order)), TabOrderKey);
}

// ---- Life

void ForumTabBarController::applicationWillEnterForeground() {
    DataManager& manager = *DataManager::sharedDataManager();
    // Without a current forum there is nothing to refresh.
    if (!manager.currentForumID()) return;
    needsToUpdatePushServer_ = true;
    if (manager.pRefreshLogin()) {
        // The mark makes handleLoginReply() keep the existing tabs. The reload notices are then
        // posted after the login has been accepted, not here.
        reloggingIn_ = true;
        initialLoad();
        return;
    }
    NotificationCenter::defaultCenter().post(ReloadPMs);
    NotificationCenter::defaultCenter().post(ReloadSubs);
}

void ForumTabBarController::modalLoginDisappeared() {
    // The login screen was closed without a login on a forum that demands one, so the forum is
    // left. The flag lets a branded build open the login again if this controller appears once
    // more. In other cases the login starts over with whatever credentials are stored by now.
    if (requiresLogin_ && !DataManager::sharedDataManager()->loggedIn()) {
        leaveForum();
        showLoginAgain_ = true;
        return;
    }
    initialLoad();
}

// Runs at the start and again once the tabs are built, so that the bar picks up the style sheet's
// tint as it is at that time.
void ForumTabBarController::tintMoreBar() {
    moreNavigationController()->navigationBar()->setTintColor(LTSheet().navigationBarTintColor());
}

// Covers the whole screen, so it is repeated on each appearance and after a rotation, when the
// bounds may have changed.
void ForumTabBarController::placeOverlay() {
    const CGRect screen = LTScreenBounds();
    if (hud_) hud_->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height));
}

void ForumTabBarController::viewWillAppear(bool animated) {
    UITabBarController::viewWillAppear(animated);
    placeOverlay();
}

void ForumTabBarController::viewDidAppear(bool animated) {
    UITabBarController::viewDidAppear(animated);
    if (!zdIsBranded) return;
    // The screen appears again whenever something above it closes, so the flag keeps the first
    // login and the notice to a single run.
    if (!loaded_) {
        loaded_ = true;
        initialLoad();
        UserDefaults& defaults = DataManager::userDefaults();
        ClassRegistry& registry = ClassRegistry::shared();
        Ref<Object> notice;
        if (!defaults.boolForKey(ShownPushNoticeKey)) {
            // Recorded before the notice is created, so the first-run notice is attempted once,
            // whether or not its class is registered.
            defaults.setBool(true, ShownPushNoticeKey);
            // Without its type the first-run notice would open as an empty what's-new page.
            if (registry.hasMethod(NoticeClass, "setType:")) notice = registry.create(NoticeClass, "init");
            if (notice) registry.perform(notice, NoticeClass, "setType:", {Value(NoticeFirstRun)});
        } else {
            // Null when no release is newer than the last one launched.
            notice = registry.create(NoticeClass, "initWithChangedReleases");
        }
        // A null notice fails the cast as well, and then nothing is presented.
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(notice))
            presentModalViewController(controller, true);
    }
    if (showLoginAgain_) {
        showLoginAgain_ = false;
        LTNavigator::navigator()->openURLAction(LTURLAction::actionWithURLPath(LoginPath)->applyAnimated(true));
    }
}

// The forum's tint belongs to the forum: the screens that follow (the
// directory, the next forum before its login answers) are the app's own.
void ForumTabBarController::viewWillDisappear(bool animated) {
    UITabBarController::viewWillDisappear(animated);
    Ref<UINavigationController> navigation = navigationController();
    // Without a navigation controller there is no stack to judge by, and the tint stays.
    if (!navigation) return;
    const auto& stack = navigation->viewControllers();
    // Still being on the stack means that another screen merely covers the forum, so its tint is
    // kept. The test relies on a popped screen being off the stack by the time this runs.
    if (std::find(stack.begin(), stack.end(), self<UIViewController>()) != stack.end()) return;
    DataManager& manager = *DataManager::sharedDataManager();
    manager.setNavbarTint(manager.defaultNavbarTint());
}

void ForumTabBarController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UITabBarController::didRotateFromInterfaceOrientation(from);
    placeOverlay();
}

bool ForumTabBarController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The lock preference overrides the general rule and allows upright portrait alone.
    if (DataManager::sharedDataManager()->pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsSupportedOrientation(orientation);
}

} // namespace zd
