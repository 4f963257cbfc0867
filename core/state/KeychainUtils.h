// KeychainUtils: the three keychain operations the application uses.
//
// Items are generic passwords named by a user name (the item's account) and
// a service name; the application always passes its bundle identifier as
// the service and encodes what an item holds in the account name (see
// KeychainCredentials). The operations never throw: each reports through the
// optional error out-parameter, in the domain "KeychainUtilsErrorDomain" with
// -2000 (a required argument is missing), -1999 (an item exists but its
// password can't be read) or the keychain's own status code. An item kept
// out of reach in another of the person's keyrings, locked, reports the
// keychain's InteractionNotAllowed with that keyring's name in the user info
// under LockedKeyringKey.
#pragma once

#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class KeychainUtils {
public:
    static constexpr const char* ErrorDomain = "KeychainUtilsErrorDomain";
    static constexpr int MissingArgument = -2000;
    static constexpr int UnreadablePassword = -1999;
    static constexpr const char* LockedKeyringKey = "ZDLockedKeyring";
    // The keyring to unlock named by an error of these operations; empty
    // when the error names none (the default keyring, or another failure).
    static std::string lockedKeyringOf(const Error& error);

    // The password, or nothing (with no error when there is no such item).
    static std::optional<std::string> getPasswordForUsername(std::string_view username, std::string_view serviceName,
                                                             std::optional<Error>* error);

    // Adds the item, or replaces its password when updateExisting is set; an
    // item whose password can't be read is deleted and written anew.
    static void storeUsername(std::string_view username, std::string_view password, std::string_view serviceName,
                              bool updateExisting, std::optional<Error>* error);

    // Deleting an absent item reports the keychain's item-not-found status.
    static void deleteItemForUsername(std::string_view username, std::string_view serviceName,
                                      std::optional<Error>* error);
};

} // namespace zd
