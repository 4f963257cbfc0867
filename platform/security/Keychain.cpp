/*
 * Passes keychain operations on to one backend, chosen at first use, and runs handed-over work on
 * a single detached thread. The item operations take mutex_ and reach the storage through
 * backend(), so a backend sees one call at a time. Those that answer a KeychainStatus send it
 * through toldIfLocked(), which may also have a notice posted. Nothing here moves an operation to
 * the background thread by itself: it blocks its caller unless wrapped in runInBackground().
 */
#include "platform/security/Keychain.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/detail/KeychainBackend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace zd {
namespace {

// One thread for every caller, so pieces of work run in the order given
// (a store, then the read that expects it). Detached, and its queue never
// freed: the program need not wait for a keyring that does not answer.
class BackgroundQueue {
public:
    void add(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (!started_) {
            // Started by the first add() under the lock, so there is at most one thread; it waits
            // for mutex_ until this add() returns.
            std::thread([this] { serve(); }).detach();
            started_ = true;
        }
        queue_.push_back(std::move(work));
        // Counted while the lock is still held: serve() cannot take the work and count it down
        // before it was counted up, so busy() has no gap.
        ++unfinished_;
        ready_.notify_one();
    }

    bool busy() const { return unfinished_.load() > 0; }

private:
    [[noreturn]] void serve() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers spurious wakeups and work queued before the thread first
                // waits.
                ready_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // Run with the lock released, so work may itself call add(), and other threads can
            // queue more while it blocks.
            work();
            // Only now: what the work handed back to another loop is queued
            // there before the queue counts as drained.
            --unfinished_;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool started_ = false;
    std::atomic<int> unfinished_ = 0;
};

BackgroundQueue& backgroundQueue() {
    static BackgroundQueue* queue = new BackgroundQueue;
    return *queue;
}

} // namespace

Keychain::Keychain(Storage storage) : storage_(storage) {}

Keychain::~Keychain() = default;

Keychain& Keychain::shared() {
    static Keychain* keychain = new Keychain;
    return *keychain;
}

void Keychain::runInBackground(std::function<void()> work) { backgroundQueue().add(std::move(work)); }

bool Keychain::backgroundWorkPending() { return backgroundQueue().busy(); }

// Call with mutex_ held: this sets backend_ and volatileNoticePending_. The choice is made once,
// so a Secret Service that appears after the fallback is not picked up by this object.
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
    // Reached by Storage::Memory too, but only a failed connection sets the notice flag.
    if (!backend_) backend_ = detail::makeMemoryKeychain();
    return *backend_;
}

KeychainStatus Keychain::find(std::string_view service, std::string_view account, KeychainItem* item,
                              bool withSecret) {
    // Tested before the lock, so a bad call neither connects to a storage nor waits behind another
    // operation's prompt.
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    // The backend call is evaluated first, so toldIfLocked() already sees a refusal made during
    // this very search.
    return toldIfLocked(backend().find(service, account, item, withSecret));
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    if (item.service.empty() || item.account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return toldIfLocked(backend().add(item));
}

KeychainStatus Keychain::update(std::string_view service, std::string_view account, std::string_view label,
                                std::string_view secret) {
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return toldIfLocked(backend().update(service, account, label, secret));
}

KeychainStatus Keychain::remove(std::string_view service, std::string_view account) {
    if (service.empty() || account.empty()) return KeychainStatus::Param;
    std::lock_guard lock(mutex_);
    return toldIfLocked(backend().remove(service, account));
}

std::string Keychain::lockedKeyringHolding(std::string_view service, std::string_view account) {
    if (service.empty() || account.empty()) return {};
    std::lock_guard lock(mutex_);
    return backend().lockedKeyringHolding(service, account);
}

void Keychain::askAgainToUnlockOtherKeyrings() {
    std::lock_guard lock(mutex_);
    backend().askAgainToUnlockOtherKeyrings();
}

// Returns the status unchanged. Taking the flag also clears it: the operation whose prompt was
// refused posts the notice, and the next one finds false.
KeychainStatus Keychain::toldIfLocked(KeychainStatus status) {
    // Screens read logins on the keychain's thread and would each only see
    // a missing login: the window hears it once, from whoever listens.
    if (backend_ && backend_->takeStayedLocked())
        performOnMainThread([] { NotificationCenter::defaultCenter().post(KeychainStayedLockedNotification); });
    return status;
}

bool Keychain::isPersistent() {
    std::lock_guard lock(mutex_);
    return backend().isPersistent();
}

bool Keychain::takeVolatileNotice() {
    std::lock_guard lock(mutex_);
    // Called for its effect: before first use the flag is still false, and only choosing the
    // storage can set it.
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
