// What the person is told after the keychain stored a login in the
// background: that it could not be kept, or (once a run) that no keyring
// answers and passwords live only until the program ends.
#pragma once

#include "core/state/KeychainCredentials.h"

namespace zd {

// Shows an alert for each thing the person should know about a forum's
// login; nothing when it was stored for good.
void tellWhatTheKeychainDid(const KeychainStoreResult& result);
// The same for the push account, in its own words.
void tellWhatTheKeychainDidWithThePushAccount(const KeychainStoreResult& result);

} // namespace zd
