// What every keychain storage must do, checked the same way against the
// Secret Service and against the in-memory fallback.
#pragma once

#include "platform/security/Keychain.h"

#include <gtest/gtest.h>

#include <string>

namespace zd::testing {

// Walks one keychain through a fixed script of calls, so that different storages are held to the
// same results. It goes from lookups of an absent item through add, read, update and remove to
// refused empty names, and each stage relies on the items left by the one before. The storage must
// start without these items, and two of them are still there at the end. A failed ASSERT leaves
// only this function, so the calling test carries on.
inline void expectKeychainContract(Keychain& keychain, const std::string& service) {
    // Multi-byte characters and both kinds of quotes make a storage that re-encodes or escapes the
    // secret fail the comparison. A hex escape swallows every hex digit after it, so the letter
    // following one must not be a to f.
    const std::string secret = "p\xC3\xA4ssw\xC3\xB6rd \xE2\x9C\x93 'quoted' \"double\"";
    KeychainItem item;

    SCOPED_TRACE("storage: " + keychain.storageName());
    EXPECT_EQ(keychain.find(service, "u-7", &item), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.remove(service, "u-7"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.update(service, "u-7", service, "x"), KeychainStatus::ItemNotFound);

    ASSERT_EQ(keychain.add({service, "u-7", service, secret}), KeychainStatus::Success);
    EXPECT_EQ(keychain.add({service, "u-7", service, "other"}), KeychainStatus::DuplicateItem);

    // Attributes alone leave the secret out.
    ASSERT_EQ(keychain.find(service, "u-7", &item), KeychainStatus::Success);
    EXPECT_EQ(item.service, service);
    EXPECT_EQ(item.account, "u-7");
    EXPECT_EQ(item.label, service);
    EXPECT_EQ(item.secret, "");

    // The fourth argument asks for the secret too.
    ASSERT_EQ(keychain.find(service, "u-7", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, secret) << "a refused duplicate must not replace the first secret";

    // Same account under another service, and another account: separate items.
    ASSERT_EQ(keychain.add({service + ".other", "u-7", "label", "second"}), KeychainStatus::Success);
    ASSERT_EQ(keychain.add({service, "p-7", service, "third"}), KeychainStatus::Success);
    ASSERT_EQ(keychain.find(service + ".other", "u-7", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "second");
    // Read again to show that neither neighbour overwrote the first item.
    ASSERT_EQ(keychain.find(service, "u-7", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, secret);

    ASSERT_EQ(keychain.update(service, "u-7", "new label", "changed"), KeychainStatus::Success);
    ASSERT_EQ(keychain.find(service, "u-7", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "changed");
    EXPECT_EQ(item.label, "new label");

    // Removal must match service and account together: p-7 shares the service and the .other item
    // shares the account, and both must survive.
    EXPECT_EQ(keychain.remove(service, "u-7"), KeychainStatus::Success);
    EXPECT_EQ(keychain.find(service, "u-7", &item, true), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.find(service, "p-7", &item, true), KeychainStatus::Success) << "only u-7 was removed";
    EXPECT_EQ(keychain.find(service + ".other", "u-7", &item), KeychainStatus::Success);

    // An empty name is refused before any storage is asked.
    EXPECT_EQ(keychain.add({"", "u-7", "", "x"}), KeychainStatus::Param);
    EXPECT_EQ(keychain.find(service, "", &item), KeychainStatus::Param);
}

} // namespace zd::testing
