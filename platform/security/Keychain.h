// Keychain: small secrets kept by the desktop's Secret Service.
//
// An item is a generic password named by a service and an account, with a
// label and a secret. Keychain::shared() stores items through the Secret
// Service on the session bus (gnome-keyring or any daemon that speaks it).
// When no such service is reachable, items live in memory for this run only:
// the fact is logged once and takeVolatileNotice() answers true once, so the
// UI can tell the person later. A secret is never written to a plain file and
// never logged. Every operation answers a KeychainStatus.
//
// The operations block: a D-Bus round trip at best, an unlock prompt that
// waits on the person at worst. Code on a thread that must stay responsive
// hands them to runInBackground(). A locked keyring is asked to unlock with
// the keyring's own prompt; when it stays locked, operations answer
// InteractionNotAllowed for the rest of the run, and
// KeychainStayedLockedNotification is posted on the main loop, once. An item
// met in another of the person's collections, locked, has that collection
// asked the same way; when it stays locked, the operations that meet the
// item answer InteractionNotAllowed, and lockedKeyringHolding() names it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zd {

namespace detail {
class KeychainBackend;
}

// Outcomes of keychain operations; the numbers are the keychain's own codes,
// which errors above this layer carry as their code.
enum class KeychainStatus : std::int32_t {
    Success = 0,
    Param = -50,
    NotAvailable = -25291,
    AuthFailed = -25293,
    DuplicateItem = -25299,
    ItemNotFound = -25300,
    InteractionNotAllowed = -25308,
};

inline constexpr const char* KeychainStayedLockedNotification = "KeychainStayedLocked";

struct KeychainItem {
    std::string service;
    std::string account;
    std::string label;
    // The secret's bytes; filled by find() only when asked for.
    std::string secret;
};

class Keychain {
public:
    enum class Storage {
        // The Secret Service when reachable at first use, else memory.
        Automatic,
        // Memory only, as the fallback keeps it (for tests of that road).
        Memory,
    };

    explicit Keychain(Storage storage = Storage::Automatic);
    ~Keychain();
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // Lives until the program ends (never destroyed, so background work
    // still running at exit finds it whole).
    static Keychain& shared();

    // Runs work on the keychain's own thread, one piece at a time in the
    // order given. Work still waiting when the program ends is dropped.
    static void runInBackground(std::function<void()> work);
    // True from the moment work is handed over until it has run (and queued
    // whatever it hands back to the main loop): a test's idle loop waits.
    static bool backgroundWorkPending();

    // The item for service and account. With withSecret the secret is read
    // too (which may need the collection unlocked).
    KeychainStatus find(std::string_view service, std::string_view account, KeychainItem* item,
                        bool withSecret = false);
    // DuplicateItem when an item with the same service and account exists.
    KeychainStatus add(const KeychainItem& item);
    // Replaces label and secret of the existing item; ItemNotFound when none.
    KeychainStatus update(std::string_view service, std::string_view account, std::string_view label,
                          std::string_view secret);
    // Deletes every item for service and account; ItemNotFound when none,
    // InteractionNotAllowed when one stays in a locked collection.
    KeychainStatus remove(std::string_view service, std::string_view account);

    // The name the keyring shows for the locked collection, other than the
    // default one, that keeps an item for service and account out of reach;
    // empty when none does (or when the default collection is locked too).
    std::string lockedKeyringHolding(std::string_view service, std::string_view account);
    // A collection other than the default one that the person left locked
    // is not asked again in the run, except after this: for an act of the
    // person's own (saving a login), which may follow their unlocking it.
    void askAgainToUnlockOtherKeyrings();

    // False when items live in memory only. Decides the storage on first use.
    bool isPersistent();
    // True exactly once after the keychain fell back to memory.
    bool takeVolatileNotice();
    // "Secret Service" or "memory", for diagnostics.
    std::string storageName();

private:
    detail::KeychainBackend& backend();
    KeychainStatus toldIfLocked(KeychainStatus status);

    Storage storage_;
    std::mutex mutex_;
    std::unique_ptr<detail::KeychainBackend> backend_;
    bool volatileNoticePending_ = false;
};

} // namespace zd
