#include "screens/account/KeychainNotices.h"

#include "core/state/KeychainUtils.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

namespace {

enum class KeychainLogin { Forum, PushAccount };

enum class Retry { LogIn, LogOut };

// What the person must unlock before logging in (or out) again: the keyring
// that holds the login out of reach, by the name the keyring shows for it,
// when it is not the default one (which the person may well have unlocked).
std::string unlockAdvice(const std::string& keyring, Retry retry) {
    const bool in = retry == Retry::LogIn;
    if (keyring.empty())
        return in ? localizedString("Unlock the keyring and log in again.")
                  : localizedString("Unlock the keyring and log out again.");
    std::string advice = in ? localizedString("Unlock the keyring \"%@\" and log in again.")
                            : localizedString("Unlock the keyring \"%@\" and log out again.");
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

// The logout itself stands (the session has ended); what the person hears
// is that the saved login stays for the next start, and how to be rid of it.
void tellWhatStayed(const KeychainClearResult& result, KeychainLogin login) {
    if (result.clearedEverything()) return;
    const bool push = login == KeychainLogin::PushAccount;
    zdebug("The %s stayed in the keychain at logout (%zu locked keyrings, error %lld)",
           push ? "push account" : "login", result.lockedKeyrings.size(),
           result.error ? static_cast<long long>(result.error->code()) : 0LL);
    const std::string keyring = result.lockedKeyrings.empty() ? std::string() : result.lockedKeyrings.front();
    const std::string message =
        (push ? localizedString("This device is logged out of the push notification service, but the keyring did "
                                "not delete your push user name and password, so it may be logged in with them "
                                "again next time.")
              : localizedString("You are logged out, but the keyring did not delete your saved user name and "
                                "password, so you may be logged in with them again next time.")) +
        " " + unlockAdvice(keyring, Retry::LogOut);
    make<UIAlertView>(push ? localizedString("Push Login Not Cleared") : localizedString("Login Not Cleared"),
                      message, Weak<UIAlertViewDelegate>(), localizedString("OK"))
        ->show();
}

} // namespace

void tellWhatTheKeychainDid(const KeychainStoreResult& result) { tell(result, KeychainLogin::Forum); }

void tellWhatTheKeychainDidWithThePushAccount(const KeychainStoreResult& result) {
    tell(result, KeychainLogin::PushAccount);
}

void tellWhatTheLogoutLeft(const KeychainClearResult& result) { tellWhatStayed(result, KeychainLogin::Forum); }

void tellWhatThePushLogoutLeft(const KeychainClearResult& result) {
    tellWhatStayed(result, KeychainLogin::PushAccount);
}

} // namespace zd
