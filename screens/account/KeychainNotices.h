// What the person is told after the keychain stored a login in the
// background: that it could not be kept, or (once a run) that no keyring
// answers and passwords live only until the program ends; and after a
// logout, a refused login or a forum's move, that the saved login could not
// be deleted.
#pragma once

#include "core/state/KeychainCredentials.h"

namespace zd {

// Shows an alert for each thing the person should know about a forum's
// login; nothing when it was stored for good.
void tellWhatTheKeychainDid(const KeychainStoreResult& result);
// The same for the push account, in its own words.
void tellWhatTheKeychainDidWithThePushAccount(const KeychainStoreResult& result);

// After a logout whose deletion the keyring answered: an alert when the
// saved login stays (a keyring left locked), naming the keyring to unlock;
// nothing when it went. The forum's and the push account's words.
void tellWhatTheLogoutLeft(const KeychainClearResult& result);
void tellWhatThePushLogoutLeft(const KeychainClearResult& result);
// The same after the forum refused the saved login, which stays to be sent
// again next time.
void tellWhatTheRefusedLoginLeft(const KeychainClearResult& result);
// The same after the forum moved to another address: the login saved for
// the old one stays, and is not sent to the new one.
void tellWhatTheMoveLeft(const KeychainClearResult& result);

} // namespace zd
