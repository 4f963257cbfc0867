/*
 * Builds the root settings screen and its child panes, acts on changed preferences and clears
 * saved forum logins. A change made in any pane arrives as a notification at the root, the only
 * screen given an observation here, which then talks to the sharing session or has the data
 * manager read its preferences again. A refused sign-in returns through snDidNotLogin, which
 * undoes the switch wherever its state is kept. Clearing goes from the button action through a
 * confirmation alert to clearLogins, whose outcome comes back in a callback and is worded by
 * clearedMessage.
 */
#include "screens/settings/SettingsViewController.h"

#include "core/database/SQLDatabase.h"
#include "core/database/SQLResultSet.h"
#include "core/state/DataManager.h"
#include "core/state/ForumStore.h"
#include "core/state/Preferences.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/settings/SKSettingsCells.h"
#include "lattice/settings/SKSettingsStore.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/security/Keychain.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"

#include <algorithm>
#include <set>

namespace zd {

namespace keys = preference_keys;

Ref<SettingsViewController> SettingsViewController::makeRoot() {
    auto screen = make<SettingsViewController>();
    // The screen is its own delegate through a weak reference; a strong one would keep it alive
    // for good.
    screen->setDelegate(screen->weakSelf<SettingsViewController>());
    screen->setShowCreditsFooter(false);
    screen->setShowDoneButton(false);
    // The observation is stored in the screen itself, so its closure holds the screen weakly: a
    // strong capture would be a cycle that keeps both alive.
    Weak<SettingsViewController> weak = screen;
    screen->settingChanged_ = NotificationCenter::defaultCenter().observe(
        SettingChangedNotification, [weak](const Notification& notification) {
            if (Ref<SettingsViewController> root = weak.lock()) root->appSettingsChanged(notification);
        });
    return screen;
}

SettingsViewController::SettingsViewController() {
    std::string title = localizedString("Settings");
    setTitle(title);
    navigationItem()->setTitle(title);
    setTabBarItem(make<UITabBarItem>(title, UIImage::imageNamed("tabSettings.png"), 0));
    // Edits go where the data manager reads its preferences.
    DataManager::sharedDataManager();
    UserDefaults& defaults = DataManager::userDefaults();
    // The store shares ownership of the data manager's own defaults object instead of opening
    // another. shared_from_this needs an object a shared_ptr already owns; otherwise it throws.
    setSettingsStore(make<SKSettingsStoreUserDefaults>(std::static_pointer_cast<UserDefaults>(defaults.shared_from_this())));
}

SettingsViewController::~SettingsViewController() = default;

// A pane comes from the plain constructor, not makeRoot: with an observation of its own, it and
// the root would both act on the same change.
Ref<SKAppSettingsViewController> SettingsViewController::makeChildPane() { return make<SettingsViewController>(); }

void SettingsViewController::viewWillAppear(bool animated) {
    if (Ref<UINavigationController> navigation = navigationController()) navigation->setNavigationBarHidden(false);
    SKAppSettingsViewController::viewWillAppear(animated);
}

// Edits reach the user defaults as they are made, but the data manager works from copies such as
// pShowAvatars, which catch up here.
void SettingsViewController::settingsViewControllerDidEnd(SKAppSettingsViewController&) {
    DataManager::sharedDataManager()->readPreferences();
}

void SettingsViewController::appSettingsChanged(const Notification& notification) {
    // A settings screen already left may linger a while before it goes; only
    // the one still shown answers, so no change is acted on twice.
    if (!navigationController()) return;
    std::string key;
    // The notification's object names the key that changed, and userInfo holds the new value under
    // that same key. An object of another type leaves the key empty.
    if (auto changed = std::dynamic_pointer_cast<SKChangedKey>(notification.object)) key = changed->key();
    const Value& value = notification.userInfo[key];
    DataManager& data = *DataManager::sharedDataManager();

    if (key == keys::EnableSocialNet) {
        bool on = value.boolValue();
        const std::string& applicationID = data.socialNetApplicationID();
        // Without the sharing session there is no application to sign in to.
        const Ref<SocialNetSession>& session = data.socialNet();
        bool hasApplication = !applicationID.empty() && session;
        // Three of the four combinations act: on with an application asks for a sign-in, on
        // without one goes back to off with an alert, off with one signs out. Off without an
        // application needs nothing further.
        if (on && hasApplication) {
            Dictionary params;
            params.set("client_id", applicationID);
            params.set("scope", "publish_stream,offline_access");
            // The answer comes later through the weak delegate. Until then the stored switch stays
            // on, and only snDidNotLogin takes it back.
            session->dialog("oauth", Value(std::move(params)), weakSelf<SettingsViewController>());
        } else if (on) {
            turnSocialNetOff();
            auto alert = make<UIAlertView>(localizedString("Error"),
                                           localizedString("The forum owner has disabled SocialNet integration."),
                                           Weak<UIAlertViewDelegate>(), localizedString("OK"));
            alert->show();
        } else if (hasApplication) {
            session->logout(weakSelf<SettingsViewController>());
        }
    } else if (key == keys::CurrentDaysBack) {
        // The data manager must hold the new number of days before the post, since the tabs are
        // rebuilt in answer to it. Other keys wait until the settings are left.
        data.readPreferences();
        NotificationCenter::defaultCenter().post("refreshCurrentMenuTabs");
    }
}

// A cancelled sign-in and a failed one end alike, so the flag is not looked at, and no alert is
// shown.
void SettingsViewController::snDidNotLogin(bool) { turnSocialNetOff(); }

// The state lives in three places: the stored default, the data manager's copy and the switch on
// screen. The copy is set by hand because the preferences are otherwise read again only later.
void SettingsViewController::turnSocialNetOff() {
    UserDefaults& defaults = DataManager::userDefaults();
    defaults.synchronize();
    defaults.setBool(false, keys::EnableSocialNet);
    DataManager::sharedDataManager()->setPSocialNet(false);
    defaults.synchronize();
    // The switch is the first row of the child pane; when that pane was
    // never opened, or the row is off screen, only the stored value changes.
    const Ref<SKAppSettingsViewController>& pane = childPane();
    if (!pane || !pane->isViewLoaded()) return;
    // The cast gives null both for a row without a cell and for a cell that is no switch.
    auto cell = std::dynamic_pointer_cast<SKPSToggleSwitchSpecifierViewCell>(
        pane->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    if (cell) cell->toggle()->setOn(false);
}

void SettingsViewController::pushSettingsAction(const Ref<SKAppSettingsViewController>&, const std::string&) {
    LTOpenURL("zd://notificationSettings");
}

void SettingsViewController::clearLoginsAction(const Ref<SKAppSettingsViewController>& screen, const std::string&) {
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(screen);
    // "Yes" takes the cancel button's place and so index 0, with "No" after it at index 1;
    // alertViewClickedButtonAtIndex relies on this order.
    auto alert = make<UIAlertView>(
        "", localizedString("Are you sure you wish to clear all your saved forum credentials? (This may take a few seconds)"),
        settings ? settings->weakSelf<SettingsViewController>() : Weak<SettingsViewController>(), localizedString("Yes"),
        std::vector<std::string>{localizedString("No")});
    alert->setDestructiveButtonIndex(0);
    if (settings) settings->confirmation_ = alert;
    alert->show();
}

void SettingsViewController::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
    // Only "Yes" in the alert that clearLoginsAction remembered goes on. If that alert is gone,
    // lock() gives null, which equals no alert's address.
    if (confirmation_.lock().get() != &alertView || buttonIndex != 0) return;
    // Forgetting the alert first means a second call for the same alert no longer matches.
    confirmation_.reset();
    clearLogins();
}

// The set drops duplicates and sorts. With forums 2 and 77 in the store and favourites 77, 9, 0
// and -1 it holds -1, 0, 2, 9, 77, and the result is 2, 9, 77.
std::vector<std::int64_t> SettingsViewController::forumIDsWithLogins() {
    std::set<std::int64_t> ids;
    DataManager& data = *DataManager::sharedDataManager();
    // A null result skips only the store's forums; the favourites are still gathered.
    if (Ref<SQLResultSet> rows = data.forumStore().database().executeQuery("SELECT forumID FROM forums")) {
        while (rows->next()) ids.insert(rows->longLongIntForColumn("forumID"));
    }
    for (const Value& favourite : DataManager::userDefaults().arrayForKey("ZD_FAVORITES"))
        ids.insert(favourite["forumID"].integerValue());
    std::vector<std::int64_t> real;
    // 0 is the forum directory's icon and -1 the settings icon: no logins.
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(real), [](std::int64_t id) { return id >= 1; });
    return real;
}

namespace {

// "Safe", "Safe" and "Vault", or "Safe", "Vault" and "Old Logins".
std::string quotedNames(const std::vector<std::string>& names) {
    // With three names the text grows from "Safe" to "Safe", "Vault", and the last name is then
    // joined by the translated "and". A single name stays as quoted, and no names give an empty
    // text.
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string quoted = "\"" + names[i] + "\"";
        if (i == 0) {
            text = quoted;
        } else if (i + 1 < names.size()) {
            text += ", " + quoted;
        } else {
            // The whole pattern is translated, so a language can word the join its own way. A
            // translation must keep both placeholders: replace() at a position find() did not find
            // throws.
            std::string pair = localizedString("%@ and %@");
            pair.replace(pair.find("%@"), 2, text);
            pair.replace(pair.find("%@"), 2, quoted);
            text = pair;
        }
    }
    return text;
}

} // namespace

std::string SettingsViewController::clearedMessage(const KeychainClearResult& result) {
    // The clear touches the forums' logins alone (the push account stays),
    // as the question before it says: the answer speaks of forum logins.
    if (!result.lockedKeyrings.empty()) {
        // Other keyrings the person left locked keep their logins, named as
        // the keyring shows them; what lay elsewhere was deleted, unless a
        // keyring failed there too.
        const bool one = result.lockedKeyrings.size() == 1;
        // Two questions pick one of four whole sentences: one keyring or several, and whether
        // something else failed too. Whole sentences are kept because a translation may change
        // more than one word between singular and plural.
        std::string message =
            !result.error ? (one ? localizedString("The saved forum logins in the keyring %@ stay, as it is locked; "
                                                   "every other saved forum login has been cleared.")
                                 : localizedString("The saved forum logins in the keyrings %@ stay, as they are "
                                                   "locked; every other saved forum login has been cleared."))
                          : (one ? localizedString("The saved forum logins in the keyring %@ stay, as it is locked, "
                                                   "and some others could not be cleared.")
                                 : localizedString("The saved forum logins in the keyrings %@ stay, as they are "
                                                   "locked, and some others could not be cleared."));
        message.replace(message.find("%@"), 2, quotedNames(result.lockedKeyrings));
        return message;
    }
    if (!result.error) return localizedString("All login credentials have been cleared.");
    // The default keyring locked lets nothing be deleted.
    if (result.error->code() == static_cast<std::int64_t>(KeychainStatus::InteractionNotAllowed))
        return localizedString("The saved forum logins could not be cleared: the keyring is locked.");
    // Other failures, such as NotAvailable, are reported without a cause.
    return localizedString("The saved forum logins could not be cleared.");
}

void SettingsViewController::clearLogins() {
    std::vector<std::string> forumIDs;
    for (std::int64_t forumID : forumIDsWithLogins()) forumIDs.push_back(std::to_string(forumID));
    // The cookies go at once, whatever the keyring answers later, and for every site, not just for
    // the forums listed above.
    HTTPCookieStorage::shared().removeAllCookies();
    // Only what the keyring really deleted is reported as cleared.
    DataManager::sharedDataManager()->credentials().clearForumCredentialsInBackground(
        std::move(forumIDs), [](const KeychainClearResult& result) {
            // The callback captures nothing, so the outcome is shown even when the settings screen
            // has gone meanwhile.
            make<UIAlertView>("", clearedMessage(result), Weak<UIAlertViewDelegate>(), localizedString("OK"))->show();
        });
}

} // namespace zd
