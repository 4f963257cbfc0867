// KeychainCredentials: the login items the application keeps in the keychain.
//
// Every item lives under one service name, the application's bundle
// identifier. A forum's user name and password are the items "u-<forum id>"
// and "p-<forum id>"; the push account at the central service is "u-zd" and
// "p-zd". The login screen stores a forum's pair, the forum tab bar and the
// home screen read it, logging out clears it; the push settings store the
// push pair and start-up reads it.
//
// A forum can move to another address while the keyring keeps the login
// saved for the old one (its deletion refused, or not answered yet). That
// login is the old site's: leaveLoginBehind marks the forum before its
// deletion is asked, and forumLoginsInBackground leaves its login out,
// unread, from then on, so no road sends it to the new address and no
// unlock is asked for it. The mark goes when a login is stored for the
// forum again or a deletion of its login clears everything. The marks live
// in the user defaults ("ZD_LOGINS_LEFT_BEHIND", a list of forum ids); a
// store without them marks nothing.
//
// The plain calls block: a keyring may show its unlock prompt and wait on
// the person. The main loop never makes them; it uses the ...InBackground
// forms, which run on the keychain's own thread, in the order asked, and
// answer on the main thread (so a read asked after a store or a deletion
// sees its outcome).
#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// What a store done in the background tells its caller, on the main thread.
struct KeychainStoreResult {
    // What went wrong, when the keychain did not take the items.
    std::optional<Error> error;
    // The items went to memory only, as no keyring answers: true for the
    // first store of the run that learns it, so the person hears it once.
    bool keptInMemoryOnly = false;
};
using KeychainStoreDone = std::function<void(const KeychainStoreResult&)>;

struct Credentials {
    std::string username;
    std::string password;

    // Both parts are there; a pair with either missing is never sent.
    bool isComplete() const { return !username.empty() && !password.empty(); }
};

// Forum id to its login, for the forums whose pair was read whole.
using ForumLogins = std::map<std::string, Credentials>;

// What clearing logins did, told to its caller on the main thread.
struct KeychainClearResult {
    // The names the keyrings show of other keyrings the person left locked
    // that still keep some of the logins; what lay within reach is deleted
    // all the same.
    std::vector<std::string> lockedKeyrings;
    // Any other failure: the default keyring locked (then nothing could be
    // deleted), or a keyring that did not answer.
    std::optional<Error> error;

    bool clearedEverything() const { return lockedKeyrings.empty() && !error; }
};

class KeychainCredentials {
public:
    explicit KeychainCredentials(std::string serviceName);

    const std::string& serviceName() const { return serviceName_; }

    static std::string forumUserAccount(std::string_view forumID);     // "u-%@"
    static std::string forumPasswordAccount(std::string_view forumID); // "p-%@"
    static constexpr std::string_view PushUserAccount = "u-zd";
    static constexpr std::string_view PushPasswordAccount = "p-zd";

    // Whatever is stored for the forum; parts that are absent are empty.
    Credentials forumCredentials(std::string_view forumID, std::optional<Error>* error = nullptr) const;
    // Both items, replacing what was stored. Another keyring the person
    // left locked earlier in the run is asked to unlock again.
    void storeForumCredentials(std::string_view forumID, const Credentials& credentials,
                               std::optional<Error>* error = nullptr) const;
    // As storeForumCredentials, on the keychain's own thread (a keyring may
    // ask the person to unlock it, or be slow to answer); done runs on the
    // main thread afterwards. A login that was kept is the forum's own again.
    void storeForumCredentialsInBackground(std::string_view forumID, const Credentials& credentials,
                                           KeychainStoreDone done) const;
    // The complete pairs stored for these forums, read on the keychain's own
    // thread; done runs on the main thread with them. A pair that could not
    // be read, or has a part missing, is left out. A forum whose login was
    // left behind at an address it left is not read at all: when only such
    // forums are asked, done comes without waiting on the keychain.
    void forumLoginsInBackground(std::vector<std::string> forumIDs, std::function<void(ForumLogins)> done) const;
    // Deletes both items; an absent item is no error worth reporting, a
    // keyring that could not delete one is.
    std::optional<Error> clearForumCredentials(std::string_view forumID) const;
    // Clears the logins of these forums on the keychain's own thread (the
    // keyring may ask to be unlocked first); done, when given, runs on the
    // main thread with what stayed.
    void clearForumCredentialsInBackground(std::vector<std::string> forumIDs,
                                           std::function<void(const KeychainClearResult&)> done) const;
    // The forum moved away from the address its saved login was stored for:
    // that login is not offered to the forum again (see above). Marked
    // before the deletion is asked, so that no read finds the login beside
    // the new address. Main thread.
    void leaveLoginBehind(std::string_view forumID) const;

    // The push account, when both of its parts are stored and readable.
    std::optional<Credentials> pushAccount() const;
    // The same, read on the keychain's own thread; done runs on the main
    // thread with it.
    void pushAccountInBackground(std::function<void(std::optional<Credentials>)> done) const;
    void storePushAccount(const Credentials& credentials, std::optional<Error>* error = nullptr) const;
    void storePushAccountInBackground(const Credentials& credentials, KeychainStoreDone done) const;
    // Deletes both items; what stayed is told as for the forums' logins.
    KeychainClearResult clearPushAccount() const;
    // The same on the keychain's own thread; done, when given, runs on the
    // main thread with what stayed.
    void clearPushAccountInBackground(std::function<void(const KeychainClearResult&)> done = {}) const;

private:
    std::string serviceName_;
};

} // namespace zd
