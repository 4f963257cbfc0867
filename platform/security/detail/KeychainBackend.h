// The storage behind Keychain: the Secret Service or process memory. Calls
// arrive serialised by Keychain's lock, with service and account non-empty.
#pragma once

#include "platform/security/Keychain.h"

#include <memory>
#include <string>
#include <string_view>

namespace zd::detail {

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    virtual KeychainStatus find(std::string_view service, std::string_view account, KeychainItem* item,
                                bool withSecret) = 0;
    virtual KeychainStatus add(const KeychainItem& item) = 0;
    virtual KeychainStatus update(std::string_view service, std::string_view account, std::string_view label,
                                  std::string_view secret) = 0;
    virtual KeychainStatus remove(std::string_view service, std::string_view account) = 0;

    // The label of a locked collection, not the default one, that holds an
    // item for service and account; empty when there is none.
    virtual std::string lockedKeyringHolding(std::string_view, std::string_view) { return {}; }
    // Other collections the person left locked are asked again when next met.
    virtual void askAgainToUnlockOtherKeyrings() {}

    virtual bool isPersistent() const = 0;
    virtual std::string name() const = 0;
    // True once after the keyring was asked to unlock and stayed locked.
    virtual bool takeStayedLocked() { return false; }
};

std::unique_ptr<KeychainBackend> makeMemoryKeychain();
// The Secret Service on the session bus, or nullptr (with the reason in
// `whyNot`) when none answers.
std::unique_ptr<KeychainBackend> connectSecretService(std::string& whyNot);

} // namespace zd::detail
