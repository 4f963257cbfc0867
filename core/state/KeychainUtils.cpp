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

} // namespace

std::optional<std::string> KeychainUtils::getPasswordForUsername(std::string_view username,
                                                                 std::string_view serviceName,
                                                                 std::optional<Error>* error) {
    if (username.empty() || serviceName.empty()) {
        report(error, MissingArgument);
        return std::nullopt;
    }
    clear(error);
    Keychain& keychain = Keychain::shared();
    KeychainStatus status = keychain.find(serviceName, username, nullptr);
    if (status == KeychainStatus::ItemNotFound) return std::nullopt;
    if (status != KeychainStatus::Success) {
        report(error, codeOf(status));
        return std::nullopt;
    }

    KeychainItem item;
    status = keychain.find(serviceName, username, &item, true);
    if (status != KeychainStatus::Success) {
        report(error, status == KeychainStatus::ItemNotFound ? UnreadablePassword : codeOf(status));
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
        deleteItemForUsername(username, serviceName, nullptr);
    }
    if (readError) {
        if (error) *error = std::move(readError);
        return;
    }
    clear(error);

    Keychain& keychain = Keychain::shared();
    KeychainStatus status = KeychainStatus::Success;
    if (existing) {
        if (*existing == password || !updateExisting) return;
        status = keychain.update(serviceName, username, serviceName, password);
    } else {
        status = keychain.add({std::string(serviceName), std::string(username), std::string(serviceName),
                               std::string(password)});
    }
    if (status != KeychainStatus::Success) report(error, codeOf(status));
}

void KeychainUtils::deleteItemForUsername(std::string_view username, std::string_view serviceName,
                                          std::optional<Error>* error) {
    if (username.empty() || serviceName.empty()) {
        report(error, MissingArgument);
        return;
    }
    clear(error);
    KeychainStatus status = Keychain::shared().remove(serviceName, username);
    if (status != KeychainStatus::Success) report(error, codeOf(status));
}

} // namespace zd
