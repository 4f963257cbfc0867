/*
 * Brings the application up and forwards its later lifecycle events. Launch reads the preferences,
 * settles which forum a push names, then sets up the loader, cookies and address map before it
 * opens a branded forum, the restored screens or home. Addresses must be declared before launch,
 * because the map is handed to the navigator once, there. Platform work goes through a replaceable
 * services object and lasting state through DataManager, so this class itself holds little beyond
 * the restore setting.
 */
#include "core/addon/ZendrelApplication.h"

#include "core/addon/AddonReply.h"
#include "core/addon/LaunchHistory.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace zd {
namespace {

// ---- Addresses that have no screen yet
//
// The screens declare their own addresses (each folder's register…Screens()).
// An address planned before its screen exists waits here, mapped to the
// class that will answer it, so that opening it opens nothing rather than
// the web page; start-up logs each one. Move a line to its folder's table
// when the screen lands.
constexpr std::array<URLMapRegistration, 0> kAddressesWithoutScreen{};

// A function-local static is built at its first use, so an address can be declared during static
// initialization whatever order the files are initialized in.
std::vector<URLMapRegistration>& declaredAddresses() {
    static std::vector<URLMapRegistration> addresses;
    return addresses;
}

constexpr UIRemoteNotificationType kPushTypes =
    UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound | UIRemoteNotificationTypeAlert;

Ref<ZendrelApplication>& sharedSlot() {
    static Ref<ZendrelApplication> shared;
    return shared;
}

std::shared_ptr<ApplicationServices>& servicesSlot() {
    static std::shared_ptr<ApplicationServices> services = std::make_shared<ApplicationServices>();
    return services;
}

std::atomic<bool> instanceAlive{false};

DataManager& dataManager() { return *DataManager::sharedDataManager(); }

} // namespace

ZendrelApplication::ZendrelApplication(Token) {
    ZD_ASSERT(!instanceAlive.exchange(true), "Attempted to allocate a second instance of a singleton.");
}

ZendrelApplication::~ZendrelApplication() { instanceAlive = false; }

const Ref<ZendrelApplication>& ZendrelApplication::application() {
    Ref<ZendrelApplication>& shared = sharedSlot();
    if (!shared) shared = make<ZendrelApplication>(Token());
    return shared;
}

// Drops only the slot's reference. The destructor clears instanceAlive when the last holder lets
// go; calling application() before that would fail the constructor's assertion.
void ZendrelApplication::releaseApplication() { sharedSlot().reset(); }

void ZendrelApplication::setServices(std::shared_ptr<ApplicationServices> services) {
    // Null brings back a default object, so the slot is never empty and services() can dereference
    // it unchecked.
    servicesSlot() = services ? std::move(services) : std::make_shared<ApplicationServices>();
}

// setServices() may destroy the object behind this reference, so do not keep one across a
// replacement; launchApplication() holds its own until it returns.
ApplicationServices& ZendrelApplication::services() { return *servicesSlot(); }

std::vector<URLMapRegistration> ZendrelApplication::urlMapRegistrations() {
    std::vector<URLMapRegistration> all = declaredAddresses();
    all.insert(all.end(), kAddressesWithoutScreen.begin(), kAddressesWithoutScreen.end());
    return all;
}

void ZendrelApplication::addURLMapRegistration(const URLMapRegistration& registration) {
    std::vector<URLMapRegistration>& addresses = declaredAddresses();
    // A pattern is held once: declaring A, B and then A again leaves the newer A in first place
    // and B second.
    auto same = std::find_if(addresses.begin(), addresses.end(),
                             [&](const URLMapRegistration& held) { return held.pattern == registration.pattern; });
    if (same != addresses.end()) *same = registration;
    else addresses.push_back(registration);
}

std::string ZendrelApplication::option(std::string_view key) const {
    return std::string(dataManager().options()[key].string());
}

// ---- Options

void ZendrelApplication::setOptions(const Value& options) { dataManager().setOptions(options); }

void ZendrelApplication::setDefaultPreferences(Value table) { dataManager().setDefaultPreferences(std::move(table)); }

void ZendrelApplication::setDefaultStyleSheet(const Ref<Object>& styleSheet) {
    dataManager().setDefaultStyleSheet(styleSheet);
}

// ---- Launch

bool ZendrelApplication::didFinishLaunchingWithOptions(const Value& launchOptions) {
    DataManager& data = dataManager();
    // Comes first because launchApplication() asks for the restore preference.
    data.readPreferences();

    std::optional<std::string> pushForumID;
    const Value& payload = launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey];
    // A start without a push, or a payload without "f", leaves pushForumID empty and launches as
    // usual.
    if (const Value* forum = payload.isDictionary() ? payload.dictionary().find("f") : nullptr) {
        Value record = data.getForumInfoForForumID(forum->integerValue());
        // A forum the store lacks, or holds without an address, opens nothing.
        if (!record["forumURL"].stringValue().empty()) pushForumID = record["forumID"].stringValue();
    }
    launchApplication(pushForumID);
    return true;
}

void ZendrelApplication::launchApplication(const std::optional<std::string>& pushForumID) {
    ApplicationServices& hooks = services();
    DataManager& data = dataManager();

    // Blocks the calling thread, so no step below begins until the pause is over.
    std::this_thread::sleep_for(std::chrono::duration<double>(LaunchPauseSeconds));

    hooks.setLoaderMaxContentLength(LoaderMaxContentLength);
    hooks.removeAllCachedResponses(true);

    // Read once, so the persistence mode, the observer's starting value, the history rewrite and
    // the final restore test all go by the same answer.
    const bool restoreSession = data.pRestoreSession();
    hooks.setSupportsShakeToReload(false);
    if (data.options().contains("ZD_HIDE_COPY_LINK")) hooks.setHideCopyLink(true);
    hooks.setPersistenceMode(restoreSession ? 1 : 0);
    followRestoreSetting(restoreSession);

    // Precedes every opening of a screen below, so the first requests can carry the saved session.
    data.restoreCookies();
    if (!zdIsBranded) data.initSocialNet(SocialNetApplicationID);
    registerURLMap();

    // A branded launch ends here: it neither rewrites nor restores a saved history, and
    // goBranded() makes its own rating and push calls.
    if (zdIsBranded) {
        goBranded();
        return;
    }
    // Has to run before the restore test below, which reads the overrideRestore_ it may set.
    rewriteSavedHistory(pushForumID, restoreSession);

    if (!zdIsSimulator && !zdF) {
        hooks.ratingPromptAppLaunched(true, option("ZD_BRANDED_FORUM_NAME"), option("ZD_BRANDED_APP_ID"));
        data.startPush();
        requestRemoteNotifications();
    }

    // With the setting off, a push that produced a history still restores; with neither,
    // restoreViewControllers() is not even called. A restore that answers false falls through to
    // home.
    if ((restoreSession || overrideRestore_) && hooks.restoreViewControllers()) return;
    hooks.openURLAction("zd://home", false);
}

// The navigator saves the open screens at background and termination as
// its mode says; the mode follows the setting from the moment it changes,
// so turning it on keeps this very session. The defaults tell of a change
// on the thread that made it.
void ZendrelApplication::followRestoreSetting(bool restoreSession) {
    restoreSession_ = restoreSession;
    // The application owns the observer, so a strong reference in its callback would form a cycle
    // and keep the application alive.
    Weak<ZendrelApplication> weak = self<ZendrelApplication>();
    restoreSettingObserver_ =
        NotificationCenter::defaultCenter().observe(UserDefaults::DidChangeNotification, [weak](const Notification&) {
            runOnMainThread([weak] {
                // Locked only once on the main thread, since the application may go while this
                // block waits its turn.
                Ref<ZendrelApplication> application = weak.lock();
                if (!application) return;
                const bool on = DataManager::userDefaults().boolForKey(preference_keys::RestoreSession);
                // Changes to other settings can arrive here too. Going from off to on sets mode 1
                // once; later notifications find the same value and stop.
                if (on == application->restoreSession_) return;
                application->restoreSession_ = on;
                services().setPersistenceMode(on ? 1 : 0);
            });
        });
}

void ZendrelApplication::registerURLMap() {
    ApplicationServices& hooks = services();
    ClassRegistry& classes = ClassRegistry::shared();
    for (const URLMapRegistration& registration : urlMapRegistrations()) {
        hooks.registerURLMapping(registration);
        // The mapping is already made at this point, so a missing class costs only a log line and
        // does not stop the launch.
        if (!classes.hasClass(registration.className))
            zlog("No screen yet for %.*s (%.*s)", static_cast<int>(registration.pattern.size()),
                 registration.pattern.data(), static_cast<int>(registration.className.size()),
                 registration.className.data());
    }
}

void ZendrelApplication::rewriteSavedHistory(const std::optional<std::string>& pushForumID, bool restoreSession) {
    UserDefaults& defaults = DataManager::userDefaults();
    std::optional<Value> history =
        launchHistory(defaults.objectForKey(NavigatorHistoryKey), pushForumID, restoreSession);
    // No result leaves the stored history untouched and overrideRestore_ unset, even for a push.
    if (!history) return;
    defaults.setObject(std::move(*history), NavigatorHistoryKey);
    // The rewritten history is the push's way to its forum, so it must be restored even when the
    // person has restoring turned off.
    if (pushForumID) overrideRestore_ = true;
}

void ZendrelApplication::requestRemoteNotifications() {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->registerForRemoteNotificationTypes(kPushTypes);
}

void ZendrelApplication::goBranded() {
    DataManager& data = dataManager();
    const Value& forumIDOption = data.options()["ZD_BRANDED_FORUM_ID"];
    const std::int64_t forumID = forumIDOption.integerValue();

    Value favorites = "-1";
    Value record = data.getForumInfoForForumID(forumID);
    // cacheForumInfo() below is handed a favorites value each time, so the stored one is carried
    // over; a forum with no record, or a null "favs", gets "-1".
    if (record.isDictionary() && !record["favs"].isNull()) favorites = record["favs"];

    services().ratingPromptAppLaunched(true, option("ZD_BRANDED_FORUM_NAME"), option("ZD_BRANDED_APP_ID"));
    // The forum is cached before its address is opened, so its record can be looked up by the id
    // the address carries.
    data.cacheForumInfo(forumID, data.options()["ZD_BRANDED_FORUM_NAME"], data.options()["ZD_BRANDED_FORUM_URL"],
                        favorites, Value());
    data.startPush();
    requestRemoteNotifications();
    services().openURLAction("zd://forumTabBar/" + forumIDOption.stringValue(), true);
}

// ---- Lifecycle

void ZendrelApplication::didRegisterForRemoteNotificationsWithDeviceToken(const Data& token) {
    dataManager().initPushWithToken(token);
}

void ZendrelApplication::didFailToRegisterForRemoteNotificationsWithError(const Error& error) {
    std::string message = format(
        "%s %s",
        localizedString("Zendrel was not able to register with the push notification service.  Please try again later.")
            .c_str(),
        error.localizedDescription().c_str());
    showErrorAlert(message);
}

bool ZendrelApplication::handleOpenURL(const std::string& url) {
    const Ref<SocialNetSession>& session = dataManager().socialNet();
    // Without a session the address is reported as not handled.
    return session && session->handleOpenURL(url);
}

// The system may end a suspended application without calling willTerminate(), so the cookies are
// saved here as well.
void ZendrelApplication::didEnterBackground() { dataManager().saveCookies(); }

void ZendrelApplication::willEnterForeground() {
    if (!zdF)
        services().ratingPromptAppEnteredForeground(true, option("ZD_BRANDED_FORUM_NAME"), option("ZD_BRANDED_APP_ID"));
    // Picks up preferences that were changed while the application was in the background.
    dataManager().readPreferences();
}

void ZendrelApplication::willTerminate() { dataManager().saveCookies(); }

} // namespace zd
