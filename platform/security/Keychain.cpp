#include "platform/security/Keychain.h"

#include "platform/foundation/Log.h"
#include "platform/security/detail/KeychainBackend.h"

namespace zd {

Keychain::Keychain(Storage storage) : storage_(storage) {}

Keychain::~Keychain() = default;

Keychain& Keychain::shared() {
    static Keychain keychain;
    return keychain;
}

detail::KeychainBackend& Keychain::backend() {
    if (backend_) return *backend_;
    if (storage_ == Storage::Automatic) {
        std::string whyNot;
        backend_ = detail::connectSecretService(whyNot);
        if (!backend_) {
            zlog("Keychain: no Secret Service reachable (%s); passwords are kept in memory until the program ends",
                 whyNot.c_str());
            volatileNoticePending_ = true;
        }
    }
    if (!backend_) backend_ = detail::makeMemoryKeychain();
    return *backend_;
}

KeychainStatus Keychain::find(std::string_view service, std::string_view account, KeychainItem* item,
                              bool withSecret) {
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return backend().find(service, account, item, withSecret);
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    if (item.service.empty() || item.account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return backend().add(item);
}

KeychainStatus Keychain::update(std::string_view service, std::string_view account, std::string_view label,
                                std::string_view secret) {
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return backend().update(service, account, label, secret);
}

KeychainStatus Keychain::remove(std::string_view service, std::string_view account) {
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return backend().remove(service, account);
}

bool Keychain::isPersistent() {
    std::lock_guard lock(mutex_);
    return backend().isPersistent();
}

bool Keychain::takeVolatileNotice() {
    std::lock_guard lock(mutex_);
    backend();
    bool pending = volatileNoticePending_;
    volatileNoticePending_ = false;
    return pending;
}

std::string Keychain::storageName() {
    std::lock_guard lock(mutex_);
    return backend().name();
}

} // namespace zd
