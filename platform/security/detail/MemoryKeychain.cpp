// Items kept in process memory: the fallback when no Secret Service answers.
// Secrets are wiped from memory when an item is replaced or removed.
#include "platform/security/detail/KeychainBackend.h"

#include <map>
#include <utility>

namespace zd::detail {
namespace {

void wipe(std::string& secret) {
    // A volatile write the optimiser cannot drop, then the memory goes.
    volatile char* bytes = secret.data();
    // Must come before clear(), which sets size() to 0 and would leave this loop nothing to
    // overwrite.
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
    secret.shrink_to_fit();
}

// Holds at most one item for each pair of service and account, which lets add() detect duplicates
// and remove() erase a single entry. It has no lock of its own and relies on the caller's.
class MemoryKeychain final : public KeychainBackend {
public:
    ~MemoryKeychain() override {
        for (auto& [key, item] : items_) wipe(item.secret);
    }

    KeychainStatus find(std::string_view service, std::string_view account, KeychainItem* item,
                        bool withSecret) override {
        auto found = items_.find(Key(service, account));
        if (found == items_.end()) return KeychainStatus::ItemNotFound;
        // With a null item the call only tests whether the entry exists.
        if (item) {
            *item = KeychainItem{found->second.service, found->second.account, found->second.label, {}};
            // Without withSecret the caller's item ends with an empty secret, whatever it held
            // before.
            if (withSecret) item->secret = found->second.secret;
        }
        return KeychainStatus::Success;
    }

    KeychainStatus add(const KeychainItem& item) override {
        // try_emplace leaves an existing entry untouched: adding the same pair twice gives
        // Success, then DuplicateItem, and the first label and secret stay.
        auto [where, inserted] = items_.try_emplace(Key(item.service, item.account), item);
        return inserted ? KeychainStatus::Success : KeychainStatus::DuplicateItem;
    }

    KeychainStatus update(std::string_view service, std::string_view account, std::string_view label,
                          std::string_view secret) override {
        auto found = items_.find(Key(service, account));
        if (found == items_.end()) return KeychainStatus::ItemNotFound;
        found->second.label = label;
        // Wiped before the assignment, which could otherwise leave old bytes behind: a 5-byte
        // secret written over a 20-byte one need not touch the tail.
        wipe(found->second.secret);
        found->second.secret = secret;
        return KeychainStatus::Success;
    }

    KeychainStatus remove(std::string_view service, std::string_view account) override {
        auto found = items_.find(Key(service, account));
        if (found == items_.end()) return KeychainStatus::ItemNotFound;
        // Erasing frees the string without clearing its bytes, so the wipe has to come first.
        wipe(found->second.secret);
        items_.erase(found);
        return KeychainStatus::Success;
    }

    bool isPersistent() const override { return false; }
    std::string name() const override { return "memory"; }

private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, KeychainItem> items_;
};

} // namespace

std::unique_ptr<KeychainBackend> makeMemoryKeychain() { return std::make_unique<MemoryKeychain>(); }

} // namespace zd::detail
