#include "screens/account/KeychainNotices.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

namespace {

enum class KeychainLogin { Forum, PushAccount };

void tell(const KeychainStoreResult& result, KeychainLogin login) {
    if (result.keptInMemoryOnly)
        make<UIAlertView>(localizedString("No Keyring"),
                          localizedString("No keyring is running, so passwords are kept in memory only and "
                                          "forgotten when the program ends."),
                          Weak<UIAlertViewDelegate>(), localizedString("OK"))
            ->show();
    if (!result.error) return;
    const bool push = login == KeychainLogin::PushAccount;
    zlog("The %s could not be stored in the keychain (error %lld)", push ? "push account" : "login",
         static_cast<long long>(result.error->code()));
    // The push state lives in the keychain alone: an account it did not
    // keep is not in use, here or at the next start.
    make<UIAlertView>(push ? localizedString("Push Login Not Saved") : localizedString("Login Not Saved"),
                      push ? localizedString("The keyring did not keep your push user name and password, so this "
                                             "device is not logged in to the push notification service. Unlock the "
                                             "keyring and log in again.")
                           : localizedString("The keyring did not keep your user name and password, so you will be "
                                             "asked for them again next time."),
                      Weak<UIAlertViewDelegate>(), localizedString("OK"))
        ->show();
}

} // namespace

void tellWhatTheKeychainDid(const KeychainStoreResult& result) { tell(result, KeychainLogin::Forum); }

void tellWhatTheKeychainDidWithThePushAccount(const KeychainStoreResult& result) {
    tell(result, KeychainLogin::PushAccount);
}

} // namespace zd
