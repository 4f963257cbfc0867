/*
 * Fills the settings from the user defaults and picks the release notes to show after an update.
 * readPreferenceValues registers the default table before its reads, so a setting the person never
 * changed takes the table's value, and it stores the signature with its placeholders filled.
 * takeReleaseNotesToShow compares a fixed table with the version recorded by the previous call,
 * then leaves the new version for the next one. What lasts between calls lives in the UserDefaults
 * object handed in.
 */
#include "core/state/Preferences.h"

#include "core/state/EngineDetection.h"
#include "platform/foundation/UserDefaults.h"

namespace zd {
namespace {

namespace keys = preference_keys;

// Continues after the inserted text, so a replacement that contains the placeholder itself is not
// expanded again. The text looked for must not be empty, as an empty string is found at every
// position and the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

int intFor(const UserDefaults& defaults, const char* key) { return static_cast<int>(defaults.integerForKey(key)); }

} // namespace

// A new setting needs an entry here as well as its read in readPreferenceValues; that read
// overwrites the initial value given in the struct.
Value realDefaultPreferences() {
    return Dictionary{
        {keys::PollFavorites, true},
        {keys::IncludePMs, true},
        {keys::IncludeSubs, true},
        {keys::ShowAttachments, true},
        {keys::JumpToWhere, 1},
        {keys::CurrentDaysBack, 3},
        {keys::ThreadsPerFetch, 10},
        {keys::PostsPerPage, 15},
        {keys::ImageAttachmentQuality, 3},
        {keys::ImageAttachmentType, 1},
        {keys::RestoreSession, false},
        {keys::ShowThreadPreview, true},
        {keys::ShowSignatures, false},
        {keys::ShowAvatars, true},
        {keys::SendSignature, false},
        {keys::DefaultSignature, "Sent from my {device} using {appname}"},
        {keys::PreviewType, 2},
        {keys::UseRemoteThumbnailer, false},
        {keys::LockPortrait, false},
        {keys::EnableSocialNet, false},
        {keys::RefreshLogin, false},
        {keys::FontSize, 2},
    };
}

// For a device "Tablet" and a bundle "Reader", "Sent from my {device} using {appname}" becomes
// "Sent from my Tablet using Reader". Placeholders match by exact spelling, so "{Device}" stays as
// typed.
std::string substituteSignature(std::string_view signature, const PreferenceContext& context) {
    std::string text(signature);
    replaceAll(text, "{device}", context.deviceModel);
    replaceAll(text, "{appname}", context.bundleName == "Zendrel" ? std::string_view("Zendrel") : context.bundleName);
    return text;
}

PreferenceValues readPreferenceValues(UserDefaults& defaults, const Value& defaultTable,
                                      const PreferenceContext& context) {
    defaults.synchronize();
    defaults.registerDefaults(defaultTable.dictionary());

    PreferenceValues values;
    values.pollFavorites = defaults.boolForKey(keys::PollFavorites);
    values.includePMs = defaults.boolForKey(keys::IncludePMs);
    values.includeSubs = defaults.boolForKey(keys::IncludeSubs);
    values.showAttachments = defaults.boolForKey(keys::ShowAttachments);
    values.jumpToWhere = intFor(defaults, keys::JumpToWhere);
    values.currentDaysBack = intFor(defaults, keys::CurrentDaysBack);
    values.threadsPerFetch = intFor(defaults, keys::ThreadsPerFetch);
    values.postsPerPage = intFor(defaults, keys::PostsPerPage);
    values.imageAttachmentQuality = intFor(defaults, keys::ImageAttachmentQuality);
    values.imageAttachmentType = intFor(defaults, keys::ImageAttachmentType);
    values.restoreSession = defaults.boolForKey(keys::RestoreSession);
    values.showThreadPreview = defaults.boolForKey(keys::ShowThreadPreview);
    values.showSignatures = defaults.boolForKey(keys::ShowSignatures);
    values.showAvatars = defaults.boolForKey(keys::ShowAvatars);
    values.sendSignature = defaults.boolForKey(keys::SendSignature);
    values.previewType = intFor(defaults, keys::PreviewType);
    values.useRemoteThumbnailer = defaults.boolForKey(keys::UseRemoteThumbnailer);
    values.lockPortrait = defaults.boolForKey(keys::LockPortrait);
    values.socialNet = defaults.boolForKey(keys::EnableSocialNet);
    values.refreshLogin = defaults.boolForKey(keys::RefreshLogin);
    values.fontSize = intFor(defaults, keys::FontSize);
    values.showSmilies = false;

    // The placeholders are filled once and for good, so a signature the
    // person edits afterwards is kept as written.
    values.defaultSignature = substituteSignature(defaults.stringForKey(keys::DefaultSignature), context);
    // Stores the text even when it came from the default table, so from then on a changed default
    // signature or device model no longer reaches this setting.
    defaults.setString(values.defaultSignature, keys::DefaultSignature);
    // Rewritten at every read, so it can't tell which version ran before; the release notes go by
    // LastLaunchedVersion instead.
    defaults.setString(context.shortVersion, keys::Version);
    return values;
}

const std::vector<ReleaseNotes>& releaseNotesTable() {
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid. Entries run from oldest to newest, and takeReleaseNotesToShow keeps that order.
    static const std::vector<ReleaseNotes> table = {
        {"1.4.5",
         {"Favourite forums show their unread messages and subscriptions as badges on the home screen.",
          "Fixed a crash when a thread was closed while its posts were still loading."}},
        {"1.4.7",
         {"Smilies in posts are shown as pictures.", "Quotes are easier to tell apart from the reply around them.",
          "Faster loading of long threads."}},
        {"1.5.0",
         {"Private conversations on forums that offer them.", "Photo albums in profiles.",
          "News sections for forums that publish them.", "Polls can be voted in and show their results as a chart.",
          "Push notifications for new private messages and replies to subscribed threads.",
          "The order of the forum tabs can be changed in the settings.",
          "Attachments can be added to new threads and replies.",
          "Your last session can be restored when the app starts.",
          "Many small fixes to layout and text."}},
        {"1.5.4",
         {"Search has more options: by user, in titles only and in chosen forums.",
          "Thread prefixes can be chosen when starting a thread.", "Fixed logging in to forums with long passwords."}},
        {"1.5.5",
         {"Posts can be shared with friends.", "Moderators can move, close and delete threads from the thread view.",
          "A setting for the size of post text.", "Fixed badges that stayed after messages were read."}},
        {"1.5.7", {"Signatures can be shown under posts, and your own added to what you write."}},
    };
    return table;
}

std::vector<ReleaseNotes> takeReleaseNotesToShow(UserDefaults& defaults, std::string_view currentVersion) {
    // Has to be read before the new version is written below, or the table would be compared with
    // the version now running.
    std::string lastLaunched = defaults.stringForKey(preference_keys::LastLaunchedVersion);
    // With nothing recorded, as on a first launch, each release in the table is later than this,
    // so the whole table is returned.
    if (lastLaunched.empty()) lastLaunched = "1.0.0";
    defaults.setString(std::string(currentVersion), preference_keys::LastLaunchedVersion);

    std::vector<ReleaseNotes> notes;
    // From 1.5.0 this gives 1.5.4, 1.5.5 and 1.5.7; once 1.5.7 is recorded, the next call gives
    // none. The caller therefore has to hold on to the notes until they are shown.
    for (const ReleaseNotes& release : releaseNotesTable())
        if (versionCompare(release.version, lastLaunched) > 0) notes.push_back(release);
    return notes;
}

} // namespace zd
