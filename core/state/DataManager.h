// DataManager: the state of the open forum and the services every screen
// shares.
//
// There is one data manager per process (sharedDataManager()). Screens ask it
// for the current forum, its record and request address, the login state the
// forum reported, the engine tests, the preferences and the branding options,
// and reach the forum store, the keychain credentials, analytics and the
// social-network session through it. Creating it places and opens the forum
// store (copying the shipped store on first launch) and brings its schema up
// to date; while it lives, its process alone holds the store (a second
// instance stops at start-up). It belongs to the main thread and takes no
// locks.
#pragma once

#include "core/state/DataManagerServices.h"
#include "core/state/EngineDetection.h"
#include "core/state/KeychainCredentials.h"
#include "core/state/Preferences.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class ForumStore;
class UIColor;
class UserDefaults;

class DataManager : public Object {
    struct Token {
        explicit Token() = default;
    };

public:
    // Only sharedDataManager() makes one; a second live instance is a
    // programming error.
    explicit DataManager(Token);
    ~DataManager() override;

    static const Ref<DataManager>& sharedDataManager();
    // Lets the shared instance go, as the end of the program would; the next
    // sharedDataManager() starts afresh (tests of what survives a restart).
    static void releaseSharedDataManager();
    // The hooks into the style sheet, analytics and the social network;
    // null puts the stand-in back. Registered while a data manager lives,
    // they are handed the style sheet, the running tracker and the
    // social-network session it would have asked of them.
    static void setServices(std::shared_ptr<DataManagerServices> services);
    // The user defaults the preferences live in; null (the default) means
    // UserDefaults::standard(). Tests point it at a file of their own.
    static void setUserDefaults(Ref<UserDefaults> defaults);

    // ---- The open forum

    const std::optional<std::int64_t>& currentForumID() const { return currentForumID_; }
    void setCurrentForumID(std::optional<std::int64_t> forumID) { currentForumID_ = forumID; }
    // The record the forum screens were opened with.
    const Value& currentForum() const { return currentForum_; }
    void setForumData(Value record) { currentForum_ = std::move(record); }

    bool loggedIn() const { return loggedIn_; }
    void setLoggedIn(bool loggedIn) { loggedIn_ = loggedIn; }
    const std::string& loggedInUsername() const { return loggedInUsername_; }
    void setLoggedInUsername(std::string name) { loggedInUsername_ = std::move(name); }
    // The add-on's version ("v") and engine code ("p") from the login reply.
    const std::string& forumVersion() const { return forumVersion_; }
    void setForumVersion(std::string version) { forumVersion_ = std::move(version); }
    const std::string& forumPlatform() const { return forumPlatform_; }
    void setForumPlatform(std::string platform) { forumPlatform_ = std::move(platform); }

    // The reply envelope's "ads".
    std::int64_t showAds() const { return showAds_; }
    void setShowAds(std::int64_t showAds) { showAds_ = showAds; }
    const std::string& adPublisherID() const { return adPublisherID_; }
    void setAdPublisherID(std::string id) { adPublisherID_ = std::move(id); }
    const std::string& analyticsID() const { return analyticsID_; }
    const std::string& affiliateSubID() const { return affiliateSubID_; }
    void setAffiliateSubID(std::string id) { affiliateSubID_ = std::move(id); }
    const std::string& affiliateAPIKey() const { return affiliateAPIKey_; }
    void setAffiliateAPIKey(std::string key) { affiliateAPIKey_ = std::move(key); }

    bool albumsEnabled() const { return albumsEnabled_; }
    void setAlbumsEnabled(bool enabled) { albumsEnabled_ = enabled; }
    bool showCMS() const { return showCMS_; }
    void setShowCMS(bool show) { showCMS_ = show; }
    bool allowRegistration() const { return allowRegistration_; }
    void setAllowRegistration(bool allow) { allowRegistration_ = allow; }
    std::int64_t defaultCMSSection() const { return defaultCMSSection_; }
    void setDefaultCMSSection(std::int64_t section) { defaultCMSSection_ = section; }
    // The path opened when the person leaves a forum.
    const std::string& exitURL() const { return exitURL_; }
    void setExitURL(std::string url) { exitURL_ = std::move(url); }

    const Ref<UIColor>& navbarTint() const { return navbarTint_; }
    // Keeps the tint and, unless a branded sheet is installed, installs a new
    // default style sheet so styles pick the colour up.
    void setNavbarTint(Ref<UIColor> tint);
    // The tint a forum gets when it names none: the build's "ZD_NAVBAR_TINT"
    // when set, else red 40, green 109, blue 160.
    Ref<UIColor> defaultNavbarTint() const;
    // A branded build's style sheet, made the global one.
    void setDefaultStyleSheet(const Ref<Object>& styleSheet);

    // Leaving a forum: saves the cookies and forgets the forum session (the
    // engine, version, social-network session and push state stay).
    void forumLogout();

    // ---- Services

    const std::string& socialNetApplicationID() const { return socialNetApplicationID_; }
    const Ref<SocialNetSession>& socialNet() const { return socialNet_; }
    // Records the application id; the first call makes the session.
    void initSocialNet(const std::string& applicationID);
    void analyticsStart(const std::string& account);
    // Tracks a page view with the device and version variables; only while
    // an analytics account is set.
    void analyticsPageview(const std::string& page);

    // The device's marketing name from its machine identifier.
    static std::string getPlatformString();
    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string md5(std::string_view text);
    // A post count for display: "9999", "10K+", "999K+".
    static std::string parsePosts(std::int64_t count);

    // ---- Forum store

    ForumStore& forumStore() { return *store_; }
    // Writes the record of forum `forumID` (one row per forum id); answers
    // the row id.
    std::int64_t cacheForumInfo(std::int64_t forumID, const Value& name, const Value& forumURL, const Value& favs,
                                const Value& iconData);
    // The same from a forum record; answers its "forumID".
    std::int64_t cacheForumInfo(const Value& record);
    // The forum record, or null when the store has none.
    Value getForumInfoForForumID(std::int64_t forumID);
    // The current forum's record; null without a current forum (id absent or
    // not above 0).
    Value getCurrentForumInfo();
    // The current forum's base address; nothing when there is no current
    // forum or its record has no address. Never build a request without it:
    // report noForumAddressError() instead.
    std::optional<std::string> forumRequestURL();
    static Error noForumAddressError();
    // The older add-on endpoint below a base address; nothing without one.
    static std::optional<std::string> getForumRequestURL(std::string_view base);
    void nukeForumInfo();

    // The current forum's favourite sub-forum ids ("-1" is the whole forum);
    // with positiveOnly, the real sub-forums only.
    std::vector<std::string> getCurrentForumFavorites(bool positiveOnly);
    bool isFavoriteForum(std::int64_t subforumID);
    // Adds or removes a favourite of the current forum and posts
    // "favoriteChanged" (sender: the data manager; user info: "forumID",
    // "subforumID", "favorite" and, for a named sub-forum, "name").
    void setFavoriteForum(std::int64_t subforumID, bool favorite, std::string_view name);

    // ---- Engine tests on the current forum

    bool isVB() const { return forumEngineForCode(forumPlatform_) == ForumEngine::VBulletin; }
    int whichVB() const { return vBulletinVersionForCode(forumPlatform_); }
    bool isPHPBB() const { return forumEngineForCode(forumPlatform_) == ForumEngine::PhpBB; }
    bool isXEN() const { return forumEngineForCode(forumPlatform_) == ForumEngine::XenForo; }
    bool isMYBB() const { return forumEngineForCode(forumPlatform_) == ForumEngine::MyBB; }
    bool isIPB() const { return forumEngineForCode(forumPlatform_) == ForumEngine::IPBoard; }
    static int versionCompare(std::string_view v1, std::string_view v2) { return zd::versionCompare(v1, v2); }
    // True when the forum's add-on is at least the version given for its engine.
    bool featureSupported(std::string_view vbVer, std::string_view phpbbVer, std::string_view xenVer,
                          std::string_view mybbVer, std::string_view ipbVer) const;
    std::string generatePostURL(std::int64_t postID);
    std::string generatePostURL(std::int64_t postID, std::int64_t threadID);

    // ---- Post markup

    static std::string parseSmilies(std::string_view markup);

    // ---- Branding options and preferences

    const Value& options() const { return options_; }
    // Keeps the build's options; their "ZD_DEFAULT_PREFERENCE_OVERRIDE"
    // entries replace those of defaultPreferences() and "ZD_NAVBAR_TINT"
    // ("#RRGGBB" or "#RRGGBBAA") becomes the tint.
    void setOptions(Value options);
    const Value& defaultPreferences() const { return defaultPreferences_; }
    void setDefaultPreferences(Value table) { defaultPreferences_ = std::move(table); }
    static Value realDefaultPreferences() { return zd::realDefaultPreferences(); }

    // Reads every preference and the saved cookies; at launch and on each
    // return to the foreground.
    void readPreferences();

    bool pPollFavorites() const { return preferences_.pollFavorites; }
    bool pIncludePMs() const { return preferences_.includePMs; }
    bool pIncludeSubs() const { return preferences_.includeSubs; }
    bool pShowAttachments() const { return preferences_.showAttachments; }
    int pJumpToWhere() const { return preferences_.jumpToWhere; }
    int pCurrentDaysBack() const { return preferences_.currentDaysBack; }
    int pThreadsPerFetch() const { return preferences_.threadsPerFetch; }
    int pPostsPerPage() const { return preferences_.postsPerPage; }
    int pImageAttachmentQuality() const { return preferences_.imageAttachmentQuality; }
    int pImageAttachmentType() const { return preferences_.imageAttachmentType; }
    bool pRestoreSession() const { return preferences_.restoreSession; }
    bool pShowThreadPreview() const { return preferences_.showThreadPreview; }
    bool pShowSignatures() const { return preferences_.showSignatures; }
    bool pShowAvatars() const { return preferences_.showAvatars; }
    bool pSendSignature() const { return preferences_.sendSignature; }
    const std::string& pDefaultSignature() const { return preferences_.defaultSignature; }
    int pPreviewType() const { return preferences_.previewType; }
    bool pUseRemoteThumbnailer() const { return preferences_.useRemoteThumbnailer; }
    bool pLockPortrait() const { return preferences_.lockPortrait; }
    bool pSocialNet() const { return preferences_.socialNet; }
    void setPSocialNet(bool on) { preferences_.socialNet = on; }
    bool pRefreshLogin() const { return preferences_.refreshLogin; }
    int pFontSize() const { return preferences_.fontSize; }
    bool pShowSmilies() const { return preferences_.showSmilies; }

    // The change notes of every release since the last launched one; calls
    // `present` with them when there are any (once per new version).
    void showChanged(const std::function<void(const std::vector<ReleaseNotes>&)>& present);

    // ---- Session cookies, stored credentials and push account

    // The cookie archive kept under "ZD_COOKIES"; "cookies" lists the saved
    // cookies' properties.
    Value& pCookies() { return cookies_; }
    // Writes the shared cookie store into the archive and the archive under
    // "ZD_COOKIES"; after every add-on request, at logout and when the
    // program goes to the background or ends. Main thread.
    void saveCookies();
    // Puts the archived cookies back into the shared cookie store; at launch.
    void restoreCookies();
    // The keychain items of forums and of the push account, under the
    // program's bundle identifier.
    KeychainCredentials credentials() const;
    // Deletes the current forum's stored user name and password, on the
    // keychain's own thread (a read asked later finds them gone); done, when
    // given, hears on the main thread what stayed (a keyring left locked).
    void clearCredentialsForCurrentForum(std::function<void(const KeychainClearResult&)> done = {});

    // The push account at the central service and this installation's
    // device token. usingPush: an account and a token are present;
    // tryingToUsePush: an account is stored. The account is read on the
    // keychain's own thread, where an unlock prompt may wait on the person:
    // the fields follow when the keyring answers, and what needs them waits
    // for that through afterPushAccountRead.
    const Data& deviceToken() const { return deviceToken_; }
    bool usingPush() const { return usingPush_; }
    bool tryingToUsePush() const { return tryingToUsePush_; }
    bool pushVerified() const { return pushVerified_; }
    void setPushVerified(bool verified) { pushVerified_ = verified; }
    const std::string& pushUserName() const { return pushUserName_; }
    const std::string& pushPassword() const { return pushPassword_; }
    // Loads the stored push account; at launch.
    void startPush();
    // Keeps the token the platform delivered, loads the push account and
    // tells the central service that this device is active ("push"); done,
    // when given, runs once the account was read. It sends an add-on
    // request, so it is built with the add-on request and only programs
    // that link it may call it.
    void initPushWithToken(const Data& token, std::function<void()> done = {});
    // Runs `then` once no read of the push account is on its way (at once
    // when none is).
    void afterPushAccountRead(std::function<void()> then);
    // Forgets the push account at once and deletes its keychain items on the
    // keychain's own thread; done, when given, hears what stayed.
    void logoutPush(std::function<void(const KeychainClearResult&)> done = {});
    // The token as the central service reads it: "<0a1b2c3d 4e5f6071 ...>".
    static std::string deviceTokenDescription(const Data& token);

    // The user defaults the preferences and the cookie archive live in.
    static UserDefaults& userDefaults();

private:
    void placeAndOpenStore();
    void catchUpServices();
    // Branded builds may switch push off altogether.
    bool pushIsHidden() const { return options_.contains("ZD_HIDE_PUSH_NOTIFICATIONS"); }
    // Reads the push account off the main loop; `use` gets it on the main
    // thread (nothing when it does not count, or when the account was
    // logged out of meanwhile), then whoever waits in afterPushAccountRead.
    void readPushAccount(std::function<void(DataManager&, const std::optional<Credentials>&)> use);
    // Sets both push flags and the account, and (unbranded) announces this
    // device to the central service; defined beside initPushWithToken.
    void registerPushDevice(const Credentials& account);

    std::unique_ptr<ForumStore> store_;
    // The lock that keeps other instances off the store's folder; -1 without.
    int storeLock_ = -1;

    std::optional<std::int64_t> currentForumID_;
    Value currentForum_;
    Value options_ = Dictionary();
    bool loggedIn_ = false;
    std::string loggedInUsername_;
    std::string forumVersion_;
    std::string forumPlatform_;
    std::int64_t showAds_ = 0;
    std::string adPublisherID_;
    std::string analyticsID_;
    std::string socialNetApplicationID_;
    Ref<SocialNetSession> socialNet_;
    std::string affiliateSubID_;
    std::string affiliateAPIKey_;
    bool albumsEnabled_ = false;
    bool showCMS_ = false;
    bool allowRegistration_ = false;
    std::int64_t defaultCMSSection_ = 0;
    std::string exitURL_ = "zd://home";
    Ref<UIColor> navbarTint_;
    Weak<Object> defaultStyleSheet_;
    Value defaultPreferences_;
    PreferenceValues preferences_;
    Value cookies_ = Dictionary();
    Data deviceToken_;
    bool usingPush_ = false;
    bool tryingToUsePush_ = false;
    bool pushVerified_ = false;
    std::string pushUserName_;
    std::string pushPassword_;
    // Reads of the push account asked and not yet answered, what waits for
    // them, and the logouts so far (an answer asked before one is stale).
    int pushReadsInFlight_ = 0;
    std::vector<std::function<void()>> afterPushRead_;
    int pushLogouts_ = 0;
};

} // namespace zd
