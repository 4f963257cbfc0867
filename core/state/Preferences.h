// Preferences: the user's settings with their defaults, as the screens read
// them, and the notes shown after an update.
//
// The settings live in the user defaults under "ZD_" keys; the settings
// screens write them there. The data manager registers the default table,
// reads every key into a PreferenceValues at launch and on each return to the
// foreground, and answers the screens through getters named after the
// fields (pPostsPerPage(), ...). A branded build may replace defaults with
// its "ZD_DEFAULT_PREFERENCE_OVERRIDE" option.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace zd {

class UserDefaults;

struct PreferenceValues {
    bool pollFavorites = true;
    bool includePMs = true;
    bool includeSubs = true;
    bool showAttachments = true;
    int jumpToWhere = 1;
    int currentDaysBack = 3;
    int threadsPerFetch = 10;
    int postsPerPage = 15;
    int imageAttachmentQuality = 3;
    int imageAttachmentType = 1;
    bool restoreSession = false;
    bool showThreadPreview = true;
    bool showSignatures = false;
    bool showAvatars = true;
    bool sendSignature = false;
    std::string defaultSignature;
    int previewType = 2;
    bool useRemoteThumbnailer = false;
    bool lockPortrait = false;
    bool socialNet = false;
    bool refreshLogin = false;
    int fontSize = 2;
    // Has no key of its own: smilies always show as text in the composer.
    bool showSmilies = false;
};

namespace preference_keys {
inline constexpr const char* PollFavorites = "ZD_POLL_FAVORITES";
inline constexpr const char* IncludePMs = "ZD_INCLUDE_PMS";
inline constexpr const char* IncludeSubs = "ZD_INCLUDE_SUBS";
inline constexpr const char* ShowAttachments = "ZD_SHOW_ATTACHMENTS";
inline constexpr const char* JumpToWhere = "ZD_JUMP_TO_WHERE";
inline constexpr const char* CurrentDaysBack = "ZD_CURRENT_DAYS_BACK";
inline constexpr const char* ThreadsPerFetch = "ZD_THREADS_PER_FETCH";
inline constexpr const char* PostsPerPage = "ZD_POSTS_PER_PAGE";
inline constexpr const char* ImageAttachmentQuality = "ZD_IMAGE_ATTACHMENT_QUALITY";
inline constexpr const char* ImageAttachmentType = "ZD_IMAGE_ATTACHMENT_TYPE";
inline constexpr const char* RestoreSession = "ZD_RESTORE_SESSION";
inline constexpr const char* ShowThreadPreview = "ZD_SHOW_THREAD_PREVIEW";
inline constexpr const char* ShowSignatures = "ZD_SHOW_SIGNATURES";
inline constexpr const char* ShowAvatars = "ZD_SHOW_AVATARS";
inline constexpr const char* SendSignature = "ZD_SEND_SIGNATURE";
inline constexpr const char* DefaultSignature = "ZD_DEFAULT_SIGNATURE";
inline constexpr const char* PreviewType = "ZD_PREVIEW_TYPE";
inline constexpr const char* UseRemoteThumbnailer = "ZD_USE_REMOTE_THUMBNAILER";
inline constexpr const char* LockPortrait = "ZD_LOCK_PORTRAIT";
// Named after the feature rather than any one network.
inline constexpr const char* EnableSocialNet = "ZD_ENABLE_SOCIAL_NETWORK";
inline constexpr const char* RefreshLogin = "ZD_REFRESH_LOGIN";
inline constexpr const char* FontSize = "ZD_FONT_SIZE";

// Written by the data manager besides the settings.
inline constexpr const char* Version = "ZD_VERSION";
inline constexpr const char* Cookies = "ZD_COOKIES";
inline constexpr const char* LastLaunchedVersion = "ZD_LAST_LAUNCHED_VERSION";
// Written by the keychain's credentials (KeychainCredentials).
inline constexpr const char* LoginsLeftBehind = "ZD_LOGINS_LEFT_BEHIND";
} // namespace preference_keys

// What the preferences need to know of the program and the device.
struct PreferenceContext {
    std::string deviceModel;  // "{device}" in the signature
    std::string bundleName;   // "{appname}" in the signature
    std::string shortVersion; // written under "ZD_VERSION"
};

// The default table, in the order of the settings.
Value realDefaultPreferences();

// The signature with "{device}" and "{appname}" filled in.
std::string substituteSignature(std::string_view signature, const PreferenceContext& context);

// Synchronises `defaults`, registers `defaultTable` and reads every
// preference. The signature's placeholders are replaced and written back
// once for good, and "ZD_VERSION" is written.
PreferenceValues readPreferenceValues(UserDefaults& defaults, const Value& defaultTable,
                                      const PreferenceContext& context);

// A release whose notes are shown once after an update.
struct ReleaseNotes {
    std::string version;
    std::vector<std::string> changelog;
};

const std::vector<ReleaseNotes>& releaseNotesTable();

// The releases after the last launched version ("ZD_LAST_LAUNCHED_VERSION",
// "1.0.0" when unset), in table order; records `currentVersion` as the last
// launched one.
std::vector<ReleaseNotes> takeReleaseNotesToShow(UserDefaults& defaults, std::string_view currentVersion);

} // namespace zd
