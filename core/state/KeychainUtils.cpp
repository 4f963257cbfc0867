/*
 * Reads, stores and deletes single passwords in the shared keychain and turns its status codes
 * into errors for the caller. A store runs the read first, since the outcome decides between
 * updating, adding, replacing an unreadable item and giving up. When the keychain refuses a locked
 * item, the error can also carry the keyring's name, which lockedKeyringOf takes out again.
 */
#include "core/state/KeychainUtils.h"

#include "platform/security/Keychain.h"

namespace zd {
namespace {

void report(std::optional<Error>* error, std::int64_t code) {
    if (error) error->emplace(KeychainUtils::ErrorDomain, code);
}

void clear(std::optional<Error>* error) {
    if (error) error->reset();
}

std::int64_t codeOf(KeychainStatus status) { return static_cast<std::int64_t>(status); }

// The keychain's failure for the item; a locked keyring other than the
// default one is named, as "unlock the keyring" alone would point at one the
// person has already unlocked.
void reportStatus(std::optional<Error>* error, KeychainStatus status, std::string_view username,
                  std::string_view serviceName) {
    // Leaves before the lookup below, so a caller that wants no error costs no further keychain
    // call.
    if (!error) return;
    std::string keyring;
    if (status == KeychainStatus::InteractionNotAllowed)
        keyring = Keychain::shared().lockedKeyringHolding(serviceName, username);
    if (keyring.empty())
        report(error, codeOf(status));
    else
        error->emplace(KeychainUtils::ErrorDomain, codeOf(status),
                       Dictionary{{KeychainUtils::LockedKeyringKey, keyring}});
}

} // namespace

std::string KeychainUtils::lockedKeyringOf(const Error& error) {
    if (error.domain() != ErrorDomain || error.code() != codeOf(KeychainStatus::InteractionNotAllowed)) return {};
    const Value& keyring = error.userInfo()[LockedKeyringKey];
    return keyring.isString() ? keyring.stringValue() : std::string();
}

std::optional<std::string> KeychainUtils::getPasswordForUsername(std::string_view username,
                                                                 std::string_view serviceName,
                                                                 std::optional<Error>* error) {
    if (username.empty() || serviceName.empty()) {
        report(error, MissingArgument);
        return std::nullopt;
    }
    clear(error);
    Keychain& keychain = Keychain::shared();
    // Looks for the item without its password first. This tells an absent item, which returns
    // nothing and leaves error empty, from one that exists but does not give up its password.
    KeychainStatus status = keychain.find(serviceName, username, nullptr);
    if (status == KeychainStatus::ItemNotFound) return std::nullopt;
    if (status != KeychainStatus::Success) {
        reportStatus(error, status, username, serviceName);
        return std::nullopt;
    }

    KeychainItem item;
    status = keychain.find(serviceName, username, &item, true);
    // The item was found a moment ago, so not finding it now counts as an unreadable password;
    // storeUsername relies on this code to replace the item.
    if (status == KeychainStatus::ItemNotFound) {
        report(error, UnreadablePassword);
        return std::nullopt;
    }
    if (status != KeychainStatus::Success) {
        reportStatus(error, status, username, serviceName);
        return std::nullopt;
    }
    return std::move(item.secret);
}

void KeychainUtils::storeUsername(std::string_view username, std::string_view password, std::string_view serviceName,
                                  bool updateExisting, std::optional<Error>* error) {
    if (username.empty() || password.empty() || serviceName.empty()) {
        report(error, MissingArgument);
        return;
    }
    std::optional<Error> readError;
    std::optional<std::string> existing = getPasswordForUsername(username, serviceName, &readError);
    if (readError && readError->code() == UnreadablePassword) {
        readError.reset();
        // The deletion's own result is dropped: existing is empty, so the add below follows and
        // its status is what the caller learns.
        deleteItemForUsername(username, serviceName, nullptr);
    }
    // Any other read failure, such as a locked keyring, ends the store; going on would treat the
    // item as absent and add it.
    if (readError) {
        if (error) *error = std::move(readError);
        return;
    }
    clear(error);

    Keychain& keychain = Keychain::shared();
    KeychainStatus status = KeychainStatus::Success;
    if (existing) {
        // With "a" stored and "b" given, updateExisting false keeps "a" and reports no error; an
        // equal password is not written again.
        if (*existing == password || !updateExisting) return;
        status = keychain.update(serviceName, username, serviceName, password);
    } else {
        status = keychain.add({std::string(serviceName), std::string(username), std::string(serviceName),
                               std::string(password)});
    }
    if (status != KeychainStatus::Success) reportStatus(error, status, username, serviceName);
}

void KeychainUtils::deleteItemForUsername(std::string_view username, std::string_view serviceName,
                                          std::optional<Error>* error) {
    if (username.empty() || serviceName.empty()) {
        report(error, MissingArgument);
        return;
    }
    clear(error);
    // Unlike the read, absence gets no special case here, so a caller that accepts it has to check
    // the error's code.
    KeychainStatus status = Keychain::shared().remove(serviceName, username);
    if (status != KeychainStatus::Success) reportStatus(error, status, username, serviceName);
}

} // namespace zd
