#include "screens/account/KeychainNotices.h"

#include "core/state/KeychainUtils.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

namespace {

enum class KeychainLogin { Forum, PushAccount };

enum class Retry { LogIn, LogOut, OpenForum };

// What the person must unlock before logging in (or out, or opening the
// forum) again: the keyring that holds the login out of reach, by the name
// the keyring shows for it, when it is not the default one (which the
// person may well have unlocked).
std::string unlockAdvice(const std::string& keyring, Retry retry) {
    if (keyring.empty()) {
        switch (retry) {
        case Retry::LogIn: return localizedString("Unlock the keyring and log in again.");
        case Retry::LogOut: return localizedString("Unlock the keyring and log out again.");
        case Retry::OpenForum: return localizedString("Unlock the keyring and open the forum again.");
        }
    }
    std::string advice;
    switch (retry) {
    case Retry::LogIn: advice = localizedString("Unlock the keyring \"%@\" and log in again."); break;
    case Retry::LogOut: advice = localizedString("Unlock the keyring \"%@\" and log out again."); break;
    case Retry::OpenForum: advice = localizedString("Unlock the keyring \"%@\" and open the forum again."); break;
    }
    advice.replace(advice.find("%@"), 2, keyring);
    return advice;
}

std::string unlockAdvice(const Error& error) {
    return unlockAdvice(KeychainUtils::lockedKeyringOf(error), Retry::LogIn);
}

void tell(const KeychainStoreResult& result, KeychainLogin login) {
    if (result.keptInMemoryOnly)
        make<UIAlertView>(localizedString("No Keyring"),
                          localizedString("No keyring is running, so passwords are kept in memory only and "
                                          "forgotten when the program ends."),
                          Weak<UIAlertViewDelegate>(), localizedString("OK"))
            ->show();
    if (!result.error) return;
    const bool push = login == KeychainLogin::PushAccount;
    // The alert below tells the person; the code is the developer's.
    zdebug("The %s could not be stored in the keychain (error %lld)", push ? "push account" : "login",
           static_cast<long long>(result.error->code()));
    // The push state lives in the keychain alone: an account it did not
    // keep is not in use, here or at the next start.
    std::string message = push ? localizedString("The keyring did not keep your push user name and password, so "
                                                 "this device is not logged in to the push notification service.") +
                                     " " + unlockAdvice(*result.error)
                               : localizedString("The keyring did not keep your user name and password, so you will "
                                                 "be asked for them again next time.");
    // Asked again next time, a forum's login would only meet the same
    // locked keyring: the person hears which one to unlock.
    if (!push && !KeychainUtils::lockedKeyringOf(*result.error).empty())
        message += " " + unlockAdvice(*result.error);
    make<UIAlertView>(push ? localizedString("Push Login Not Saved") : localizedString("Login Not Saved"), message,
                      Weak<UIAlertViewDelegate>(), localizedString("OK"))
        ->show();
}

// Why the saved login was to be deleted.
enum class Forgetting { Logout, RefusedLogin, Move };

// What was asked stands (the session has ended, the refusal or the move
// holds); what the person hears is that the saved login stays, what becomes
// of it, and how to be rid of it where that matters.
void tellWhatStayed(const KeychainClearResult& result, KeychainLogin login, Forgetting why) {
    if (result.clearedEverything()) return;
    const bool push = login == KeychainLogin::PushAccount;
    zdebug("The %s stayed in the keychain (%zu locked keyrings, error %lld)", push ? "push account" : "login",
           result.lockedKeyrings.size(), result.error ? static_cast<long long>(result.error->code()) : 0LL);
    const std::string keyring = result.lockedKeyrings.empty() ? std::string() : result.lockedKeyrings.front();
    std::string message;
    switch (why) {
    case Forgetting::Logout:
        message = (push ? localizedString("This device is logged out of the push notification service, but the "
                                          "keyring did not delete your push user name and password, so it may be "
                                          "logged in with them again next time.")
                        : localizedString("You are logged out, but the keyring did not delete your saved user name "
                                          "and password, so you may be logged in with them again next time.")) +
                  " " + unlockAdvice(keyring, Retry::LogOut);
        break;
    case Forgetting::RefusedLogin:
        message = localizedString("The forum did not accept your saved user name and password, and the keyring did "
                                  "not delete them, so they will be sent again next time.") +
                  " " + unlockAdvice(keyring, Retry::OpenForum);
        break;
    case Forgetting::Move:
        // Nothing to unlock for: the login is kept from the new address.
        message = localizedString("The forum has moved to a new address, and the keyring did not delete the user "
                                  "name and password saved for the old one. They will not be sent to the new "
                                  "address; log in again to use it as a member.");
        break;
    }
    make<UIAlertView>(push ? localizedString("Push Login Not Cleared") : localizedString("Login Not Cleared"),
                      message, Weak<UIAlertViewDelegate>(), localizedString("OK"))
        ->show();
}

} // namespace

void tellWhatTheKeychainDid(const KeychainStoreResult& result) { tell(result, KeychainLogin::Forum); }

void tellWhatTheKeychainDidWithThePushAccount(const KeychainStoreResult& result) {
    tell(result, KeychainLogin::PushAccount);
}

void tellWhatTheLogoutLeft(const KeychainClearResult& result) {
    tellWhatStayed(result, KeychainLogin::Forum, Forgetting::Logout);
}

void tellWhatThePushLogoutLeft(const KeychainClearResult& result) {
    tellWhatStayed(result, KeychainLogin::PushAccount, Forgetting::Logout);
}

void tellWhatTheRefusedLoginLeft(const KeychainClearResult& result) {
    tellWhatStayed(result, KeychainLogin::Forum, Forgetting::RefusedLogin);
}

void tellWhatTheMoveLeft(const KeychainClearResult& result) {
    tellWhatStayed(result, KeychainLogin::Forum, Forgetting::Move);
}

} // namespace zd
