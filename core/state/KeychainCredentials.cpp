#include "core/state/KeychainCredentials.h"

#include "core/state/KeychainUtils.h"

namespace zd {

KeychainCredentials::KeychainCredentials(std::string serviceName) : serviceName_(std::move(serviceName)) {}

std::string KeychainCredentials::forumUserAccount(std::string_view forumID) { return "u-" + std::string(forumID); }

std::string KeychainCredentials::forumPasswordAccount(std::string_view forumID) {
    return "p-" + std::string(forumID);
}

Credentials KeychainCredentials::forumCredentials(std::string_view forumID, std::optional<Error>* error) const {
    Credentials credentials;
    std::optional<Error> failure;
    credentials.username =
        KeychainUtils::getPasswordForUsername(forumUserAccount(forumID), serviceName_, &failure).value_or("");
    if (!failure)
        credentials.password =
            KeychainUtils::getPasswordForUsername(forumPasswordAccount(forumID), serviceName_, &failure)
                .value_or("");
    if (error) *error = std::move(failure);
    return credentials;
}

void KeychainCredentials::storeForumCredentials(std::string_view forumID, const Credentials& credentials,
                                                std::optional<Error>* error) const {
    std::optional<Error> failure;
    KeychainUtils::storeUsername(forumUserAccount(forumID), credentials.username, serviceName_, true, &failure);
    if (!failure)
        KeychainUtils::storeUsername(forumPasswordAccount(forumID), credentials.password, serviceName_, true,
                                     &failure);
    if (error) *error = std::move(failure);
}

void KeychainCredentials::clearForumCredentials(std::string_view forumID) const {
    KeychainUtils::deleteItemForUsername(forumUserAccount(forumID), serviceName_, nullptr);
    KeychainUtils::deleteItemForUsername(forumPasswordAccount(forumID), serviceName_, nullptr);
}

std::optional<Credentials> KeychainCredentials::pushAccount() const {
    std::optional<Error> error;
    Credentials account;
    account.username = KeychainUtils::getPasswordForUsername(PushUserAccount, serviceName_, nullptr).value_or("");
    account.password = KeychainUtils::getPasswordForUsername(PushPasswordAccount, serviceName_, &error).value_or("");
    // A password that can't be read spoils the pair.
    if (error || !account.isComplete()) return std::nullopt;
    return account;
}

void KeychainCredentials::storePushAccount(const Credentials& credentials, std::optional<Error>* error) const {
    std::optional<Error> failure;
    KeychainUtils::storeUsername(PushUserAccount, credentials.username, serviceName_, true, &failure);
    if (!failure) KeychainUtils::storeUsername(PushPasswordAccount, credentials.password, serviceName_, true, &failure);
    if (error) *error = std::move(failure);
}

void KeychainCredentials::clearPushAccount() const {
    KeychainUtils::deleteItemForUsername(PushUserAccount, serviceName_, nullptr);
    KeychainUtils::deleteItemForUsername(PushPasswordAccount, serviceName_, nullptr);
}

} // namespace zd
