#include "screens/account/KeychainNotices.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/ui/UIAlertView.h"

namespace zd {

void tellWhatTheKeychainDid(const KeychainStoreResult& result) {
    if (result.keptInMemoryOnly)
        make<UIAlertView>(localizedString("No Keyring"),
                          localizedString("No keyring is running, so passwords are kept in memory only and "
                                          "forgotten when the program ends."),
                          Weak<UIAlertViewDelegate>(), localizedString("OK"))
            ->show();
    if (result.error) {
        zlog("The login could not be stored in the keychain (error %lld)",
             static_cast<long long>(result.error->code()));
        make<UIAlertView>(localizedString("Login Not Saved"),
                          localizedString("The keyring did not keep your user name and password, so you will be "
                                          "asked for them again next time."),
                          Weak<UIAlertViewDelegate>(), localizedString("OK"))
            ->show();
    }
}

} // namespace zd
