/*
 * Keeps each forum's login, and the push account, as a pair of keychain items under one service
 * name, and a list in the preferences of forums whose stored login must no longer be used. The
 * background variants do the keychain work through Keychain::runInBackground() and bring the
 * outcome to the main thread, where the list of marks is then read or changed. leaveLoginBehind()
 * puts a forum on that list and forumLoginsInBackground() skips it. A successful background store
 * or clear takes it off again; the direct methods leave the list alone.
 */
#include "core/state/KeychainCredentials.h"

#include "core/state/DataManager.h"
#include "core/state/KeychainUtils.h"
#include "core/state/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

#include <algorithm>

namespace zd {
namespace {

// Runs store on the keychain's thread and hands its outcome to done on the
// main thread.
void storeInBackground(std::function<void(std::optional<Error>*)> store, KeychainStoreDone done) {
    Keychain::runInBackground([store = std::move(store), done = std::move(done)] {
        KeychainStoreResult result;
        store(&result.error);
        // Taken in the same background job, straight after the store, so that the notice is
        // matched with this write before it goes to the caller.
        result.keptInMemoryOnly = Keychain::shared().takeVolatileNotice();
        if (done) performOnMainThread([done, result] { done(result); });
    });
}

// The forums whose saved login was left behind at an address they left.
Array loginsLeftBehind() {
    return DataManager::userDefaults().arrayForKey(preference_keys::LoginsLeftBehind);
}

bool holds(const Array& forumIDs, std::string_view forumID) {
    return std::any_of(forumIDs.begin(), forumIDs.end(),
                       [&](const Value& marked) { return marked.stringValue() == forumID; });
}

// The login now stored for these forums, or none at all, is theirs again.
void takeBackLogins(const std::vector<std::string>& forumIDs) {
    Array marked = loginsLeftBehind();
    // With no marks, or none that match further down, the preferences aren't written at all.
    if (marked.empty()) return;
    const size_t before = marked.size();
    marked.erase(std::remove_if(marked.begin(), marked.end(),
                                [&](const Value& forumID) {
                                    return std::find(forumIDs.begin(), forumIDs.end(), forumID.stringValue()) !=
                                           forumIDs.end();
                                }),
                 marked.end());
    if (marked.size() == before) return;
    UserDefaults& defaults = DataManager::userDefaults();
    // An empty list removes the key, so a missing key and no marks are the same state.
    if (marked.empty()) defaults.removeObjectForKey(preference_keys::LoginsLeftBehind);
    else defaults.setObject(Value(std::move(marked)), preference_keys::LoginsLeftBehind);
}

} // namespace

KeychainCredentials::KeychainCredentials(std::string serviceName) : serviceName_(std::move(serviceName)) {}

// The prefix keeps the two items of a forum apart under the shared service name: forum "12" has
// its username under "u-12" and its password under "p-12". Changing a prefix would lose sight of
// the logins already stored.
std::string KeychainCredentials::forumUserAccount(std::string_view forumID) { return "u-" + std::string(forumID); }

std::string KeychainCredentials::forumPasswordAccount(std::string_view forumID) {
    return "p-" + std::string(forumID);
}

Credentials KeychainCredentials::forumCredentials(std::string_view forumID, std::optional<Error>* error) const {
    Credentials credentials;
    std::optional<Error> failure;
    credentials.username =
        KeychainUtils::getPasswordForUsername(forumUserAccount(forumID), serviceName_, &failure).value_or("");
    // After a failed username read the password isn't asked for, and the caller gets that first
    // error with an empty password.
    if (!failure)
        credentials.password =
            KeychainUtils::getPasswordForUsername(forumPasswordAccount(forumID), serviceName_, &failure)
                .value_or("");
    // Written on success too, which resets an error the caller's variable still held from an
    // earlier call.
    if (error) *error = std::move(failure);
    return credentials;
}

void KeychainCredentials::storeForumCredentials(std::string_view forumID, const Credentials& credentials,
                                                std::optional<Error>* error) const {
    // Logging in again is how the person answers "unlock the keyring ... and
    // log in again": a keyring they left locked before is asked once more.
    Keychain::shared().askAgainToUnlockOtherKeyrings();
    std::optional<Error> failure;
    KeychainUtils::storeUsername(forumUserAccount(forumID), credentials.username, serviceName_, true, &failure);
    // The password is written only once the username is stored, so the error reported is the first
    // one.
    if (!failure)
        KeychainUtils::storeUsername(forumPasswordAccount(forumID), credentials.password, serviceName_, true,
                                     &failure);
    if (error) *error = std::move(failure);
}

void KeychainCredentials::storeForumCredentialsInBackground(std::string_view forumID, const Credentials& credentials,
                                                            KeychainStoreDone done) const {
    // The job runs after this call has returned, so it holds copies: the object itself, the id as
    // a string in place of the view, and the credentials.
    storeInBackground(
        [self = *this, forumID = std::string(forumID), credentials](std::optional<Error>* error) {
            self.storeForumCredentials(forumID, credentials, error);
        },
        [forumID = std::string(forumID), done = std::move(done)](const KeychainStoreResult& result) {
            // Only a successful store lifts the mark. After a failure the keychain may still hold
            // the login that was left behind, and it must stay unused.
            if (!result.error) takeBackLogins({forumID});
            if (done) done(result);
        });
}

void KeychainCredentials::forumLoginsInBackground(std::vector<std::string> forumIDs,
                                                  std::function<void(ForumLogins)> done) const {
    // A marked forum's login is never read: reading it may ask the person
    // to unlock a keyring for a login that would only be thrown away, and
    // it would wait behind the deletion the move asked for.
    const Array marked = loginsLeftBehind();
    std::erase_if(forumIDs, [&](const std::string& forumID) { return holds(marked, forumID); });
    if (forumIDs.empty()) {
        // The answer is posted to the main thread even when there is nothing to read, so `done`
        // gets its answer the same way in both cases.
        if (done) performOnMainThread([done] { done({}); });
        return;
    }
    Keychain::runInBackground([self = *this, forumIDs = std::move(forumIDs), done = std::move(done)] {
        ForumLogins logins;
        for (const std::string& forumID : forumIDs) {
            // A repeated id whose login has already been found isn't read a second time.
            if (logins.contains(forumID)) continue;
            std::optional<Error> error;
            Credentials stored = self.forumCredentials(forumID, &error);
            // A login that can't be read or is incomplete is left out without an error, so a forum
            // missing from the result simply has no usable login.
            if (!error && stored.isComplete()) logins.emplace(forumID, std::move(stored));
        }
        if (!done) return;
        // The lambda is mutable so that the logins can be thinned out and then moved to `done`.
        performOnMainThread([done, logins = std::move(logins)]() mutable {
            // A forum marked while its login was being read leaves it out too.
            const Array marked = loginsLeftBehind();
            std::erase_if(logins, [&](const auto& login) { return holds(marked, login.first); });
            done(std::move(logins));
        });
    });
}

namespace {

// Deletes the item; a failure other than an absent item is kept in what the
// clear tells: a locked keyring other than the default one by its name,
// anything else as the first failure.
void clearItem(const std::string& account, const std::string& serviceName, KeychainClearResult& result) {
    std::optional<Error> error;
    KeychainUtils::deleteItemForUsername(account, serviceName, &error);
    // An absent item is what a clear wants to reach, so clearing twice succeeds.
    if (!error || error->code() == static_cast<std::int64_t>(KeychainStatus::ItemNotFound)) return;
    const std::string keyring = KeychainUtils::lockedKeyringOf(*error);
    if (keyring.empty()) {
        // Only the first such failure is kept; later ones don't replace it.
        if (!result.error) result.error = std::move(error);
    } else if (std::find(result.lockedKeyrings.begin(), result.lockedKeyrings.end(), keyring) ==
               result.lockedKeyrings.end()) {
        // Each keyring is named once, even when both the username and the password item are locked
        // in it.
        result.lockedKeyrings.push_back(keyring);
    }
}

} // namespace

// Both items are tried even when the first deletion fails, and the first real failure is the one
// returned.
std::optional<Error> KeychainCredentials::clearForumCredentials(std::string_view forumID) const {
    std::optional<Error> failure;
    for (const std::string& account : {forumUserAccount(forumID), forumPasswordAccount(forumID)}) {
        std::optional<Error> error;
        KeychainUtils::deleteItemForUsername(account, serviceName_, &error);
        if (error && error->code() != static_cast<std::int64_t>(KeychainStatus::ItemNotFound) && !failure)
            failure = std::move(error);
    }
    return failure;
}

void KeychainCredentials::clearForumCredentialsInBackground(
    std::vector<std::string> forumIDs, std::function<void(const KeychainClearResult&)> done) const {
    Keychain::runInBackground([self = *this, forumIDs = std::move(forumIDs), done = std::move(done)] {
        // One result gathers the failures of all the forums, so it doesn't tell which forum a
        // failure belongs to.
        KeychainClearResult result;
        for (const std::string& forumID : forumIDs)
            for (const std::string& account : {forumUserAccount(forumID), forumPasswordAccount(forumID)})
                clearItem(account, self.serviceName_, result);
        performOnMainThread([forumIDs, done, result = std::move(result)] {
            // The marks are lifted for the whole list or not at all: with forums "3" and "8", a
            // failure on "8" keeps the mark of "3" as well.
            if (result.clearedEverything()) takeBackLogins(forumIDs);
            if (done) done(result);
        });
    });
}

// Touches only the preferences, not the keychain, so it takes effect at once, even while a
// deletion is still waiting. forumCredentials() doesn't look at the marks and would still return
// the login.
void KeychainCredentials::leaveLoginBehind(std::string_view forumID) const {
    Array marked = loginsLeftBehind();
    // A forum is marked once, so repeated calls don't lengthen the list.
    if (holds(marked, forumID)) return;
    marked.push_back(Value(forumID));
    DataManager::userDefaults().setObject(Value(std::move(marked)), preference_keys::LoginsLeftBehind);
}

std::optional<Credentials> KeychainCredentials::pushAccount() const {
    std::optional<Error> error;
    Credentials account;
    // The error of this read is dropped: a username that can't be read becomes empty text, which
    // is left to isComplete() to judge.
    account.username = KeychainUtils::getPasswordForUsername(PushUserAccount, serviceName_, nullptr).value_or("");
    account.password = KeychainUtils::getPasswordForUsername(PushPasswordAccount, serviceName_, &error).value_or("");
    // A password that can't be read spoils the pair.
    if (error || !account.isComplete()) return std::nullopt;
    return account;
}

void KeychainCredentials::pushAccountInBackground(std::function<void(std::optional<Credentials>)> done) const {
    Keychain::runInBackground([self = *this, done = std::move(done)] {
        std::optional<Credentials> account = self.pushAccount();
        // An empty account is passed on as well. DataManager::readPushAccount() depends on hearing
        // back each time, since its count of reads in flight goes down only in this callback.
        if (done) performOnMainThread([done, account = std::move(account)] { done(account); });
    });
}

void KeychainCredentials::storePushAccount(const Credentials& credentials, std::optional<Error>* error) const {
    Keychain::shared().askAgainToUnlockOtherKeyrings();
    std::optional<Error> failure;
    KeychainUtils::storeUsername(PushUserAccount, credentials.username, serviceName_, true, &failure);
    // As with a forum's login, the password is skipped once the username has failed.
    if (!failure) KeychainUtils::storeUsername(PushPasswordAccount, credentials.password, serviceName_, true, &failure);
    if (error) *error = std::move(failure);
}

void KeychainCredentials::storePushAccountInBackground(const Credentials& credentials, KeychainStoreDone done) const {
    // The marks concern forum logins only, so `done` is passed on without a step that lifts one.
    storeInBackground([self = *this, credentials](std::optional<Error>* error) { self.storePushAccount(credentials, error); },
                      std::move(done));
}

// Goes through both items whatever happens to the first, and gathers locked keyrings and the first
// other failure in one result.
KeychainClearResult KeychainCredentials::clearPushAccount() const {
    KeychainClearResult result;
    for (std::string_view account : {PushUserAccount, PushPasswordAccount})
        clearItem(std::string(account), serviceName_, result);
    return result;
}

void KeychainCredentials::clearPushAccountInBackground(std::function<void(const KeychainClearResult&)> done) const {
    Keychain::runInBackground([self = *this, done = std::move(done)] {
        KeychainClearResult result = self.clearPushAccount();
        // The deletion runs whether or not there is a `done` to tell about it.
        if (done) performOnMainThread([done, result = std::move(result)] { done(result); });
    });
}

} // namespace zd
