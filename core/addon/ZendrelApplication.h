// ZendrelApplication: the application object that owns start-up.
//
// There is one per process (application()). The application delegate hands
// it the build's branding options, then the finished launch: it reads the
// preferences, picks the forum of a push notification, and launches in a
// fixed order (loader and navigator set-up, cookies, social-network session,
// the URL map, the rewrite of the saved history, the rating prompt and push,
// then the restored screens or home). The delegate forwards the lifecycle
// to it too: the push token and its failure, opened URLs, background,
// foreground and termination. The subsystems above the core are reached
// through ApplicationServices. Main thread only.
#pragma once

#include "core/addon/ApplicationServices.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class ZendrelApplication : public Object {
    struct Token {
        explicit Token() = default;
    };

public:
    // The product's identifier at the social network.
    static constexpr const char* SocialNetApplicationID = "187340516620943";
    // How long the launch holds the main thread, so the launch image shows.
    static constexpr double LaunchPauseSeconds = 1.0;
    // The largest body the cached loader takes once launched: a post's
    // picture may be a full camera photo, but an address in a post must not
    // be able to fill the memory.
    static constexpr std::uint64_t LoaderMaxContentLength = std::uint64_t{32} << 20;

    // Only application() makes one; a second live instance is a programming
    // error.
    explicit ZendrelApplication(Token);
    ~ZendrelApplication() override;

    static const Ref<ZendrelApplication>& application();
    // Lets the instance go; the next application() starts afresh (tests).
    static void releaseApplication();
    // The hooks into the navigator, the loader and the rating prompt;
    // register before the launch. Null restores the do-nothing default.
    static void setServices(std::shared_ptr<ApplicationServices> services);
    static ApplicationServices& services();

    // Every address of the URL map: those the screens declared, in the
    // order declared, then those that have no screen yet.
    static std::vector<URLMapRegistration> urlMapRegistrations();
    // Declares an address; each folder's register…Screens() declares its
    // own. Declared again, a pattern keeps its place and takes the new entry.
    static void addURLMapRegistration(const URLMapRegistration& registration);

    // Keeps the build's options in the data manager (creating it); the
    // options' preference override replaces entries of the default table.
    void setOptions(const Value& options);
    void setDefaultPreferences(Value table);
    void setDefaultStyleSheet(const Ref<Object>& styleSheet);

    // The launch; the options may hold a push payload under
    // UIApplicationLaunchOptionsRemoteNotificationKey whose "f" names a
    // forum to open. Answers true.
    bool didFinishLaunchingWithOptions(const Value& launchOptions);
    void launchApplication(const std::optional<std::string>& pushForumID);
    // A branded build's launch into its one forum.
    void goBranded();

    // A push launch forces the rewritten history to be restored.
    bool overrideRestore() const { return overrideRestore_; }

    // ---- Lifecycle
    void didRegisterForRemoteNotificationsWithDeviceToken(const Data& token);
    void didFailToRegisterForRemoteNotificationsWithError(const Error& error);
    bool handleOpenURL(const std::string& url);
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

private:
    void registerURLMap();
    void followRestoreSetting(bool restoreSession);
    void rewriteSavedHistory(const std::optional<std::string>& pushForumID, bool restoreSession);
    void requestRemoteNotifications();
    std::string option(std::string_view key) const;

    bool overrideRestore_ = false;
    // The restore setting as the navigator's mode last took it.
    bool restoreSession_ = false;
    ObservationToken restoreSettingObserver_;
};

} // namespace zd
