// The shared bandwidth account: one-second windows of bytes, their average,
// the limit and the mobile-network mode, and pausing a request's stream
// until the account allows it to read again.
#include "net/NKHTTPRequest.h"

#include "net/detail/RequestGlobals.h"
#include "net/detail/RequestState.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"

#include <numeric>

namespace zd {

using namespace detail;

namespace {

// Keeps one account of request bandwidth, shared by the requests, and decides from it when a
// request's stream may run. Reads add their bytes to the current window. performThrottling then
// has measureBandwidthUsage close a window that has ended and set a wake-up time once the limit is
// passed, and schedules the read stream or takes it off accordingly. Uploads first ask
// maxUploadReadLength how much they may read. Reachability changes switch the mobile-network flag.
// The account has a single lock, and performThrottling takes the request's own lock before it.
constexpr unsigned long mobileNetworkLimit = 14800;
constexpr size_t keptWindows = 5;

BandwidthAccount& account() { return globals().bandwidth; }

Date now() { return zd::Clock::now(); }

// Closes the current window into the history; the lock is held.
void recordBandwidthUsage(BandwidthAccount& a) {
    Date at = now();
    // A window without traffic drops the whole history, so the average falls to 0 at once instead
    // of fading over several windows.
    if (a.bytesThisSecond == 0) {
        a.history.clear();
    } else if (a.windowEnd) {
        // One old window goes for every second, or part of one, since this
        // window ended; at most five stay.
        double untilEnd = a.windowEnd->seconds - at.seconds;
        // If the window ended at 10.0 and it is now 12.3, untilEnd starts at -2.3 and up to three
        // entries go before it turns positive at 0.7.
        while (!a.history.empty() && (untilEnd < 0 || a.history.size() > keptWindows)) {
            a.history.pop_front();
            untilEnd += 1;
        }
    }
    a.history.push_back(a.bytesThisSecond);
    a.windowEnd = Date{at.seconds + 1};
    a.bytesThisSecond = 0;
    // The push above guarantees at least one entry, so this never divides by zero.
    a.average = std::accumulate(a.history.begin(), a.history.end(), 0UL) / a.history.size();
}

// The caller must hold the account lock. In the mobile-only mode a limit counts for nothing until
// the mobile network is in use.
bool throttledLocked(const BandwidthAccount& a) { return a.onMobileNetwork || (!a.mobileOnly && a.limit > 0); }

} // namespace

bool NKHTTPRequest::isBandwidthThrottled() {
    std::lock_guard lock(account().lock);
    return throttledLocked(account());
}

unsigned long NKHTTPRequest::maxBandwidthPerSecond() {
    std::lock_guard lock(account().lock);
    return account().limit;
}

void NKHTTPRequest::setMaxBandwidthPerSecond(unsigned long bytes) {
    std::lock_guard lock(account().lock);
    account().limit = bytes;
}

void NKHTTPRequest::incrementBandwidthUsedInLastSecond(unsigned long bytes) {
    std::lock_guard lock(account().lock);
    account().bytesThisSecond += bytes;
}

unsigned long NKHTTPRequest::averageBandwidthUsedPerSecond() {
    std::lock_guard lock(account().lock);
    return account().average;
}

std::optional<Date> NKHTTPRequest::bandwidthThrottlingWakeUpTime() {
    std::lock_guard lock(account().lock);
    return account().wakeUpTime;
}

bool NKHTTPRequest::bandwidthWakeUpIsAhead() {
    std::lock_guard lock(account().lock);
    const BandwidthAccount& a = account();
    // A wake-up time stays stored after it has passed, so it has to be compared with the clock and
    // not just tested for presence.
    return throttledLocked(a) && a.wakeUpTime && *a.wakeUpTime > now();
}

void NKHTTPRequest::measureBandwidthUsage() {
    BandwidthAccount& a = account();
    std::lock_guard lock(a.lock);
    // This also guarantees that windowEnd is set before it is dereferenced below.
    if (!a.windowEnd || *a.windowEnd < now()) recordBandwidthUsage(a);
    // On the mobile network the limit holds whatever the mode; elsewhere
    // only outside the mobile-only mode.
    if (!a.onMobileNetwork && (a.limit == 0 || a.mobileOnly)) return;
    if (a.limit > 0 && a.bytesThisSecond > a.limit) {
        // The pause grows with the excess: 1500 bytes against a limit of 1000 gives 0.5, so
        // reading resumes half a second after the window ends.
        double over = static_cast<double>(a.bytesThisSecond - a.limit) / static_cast<double>(a.limit);
        a.wakeUpTime = Date{a.windowEnd->seconds + over};
    }
}

unsigned long NKHTTPRequest::maxUploadReadLength() {
    BandwidthAccount& a = account();
    std::lock_guard lock(a.lock);
    // One read gets at most a quarter of the limit, so a single read cannot use up the window.
    // With a limit of 14800 that is 3700 bytes; if 13000 are already used, only the remaining 1800
    // are allowed.
    unsigned long length = a.limit / 4;
    if (a.limit > 0 && length + a.bytesThisSecond > a.limit)
        length = a.bytesThisSecond >= a.limit ? 0 : a.limit - a.bytesThisSecond;
    if (length != 0 && a.windowEnd && *a.windowEnd > now()) return length;
    // Nothing left in this window: reads wait for the next one.
    if (a.windowEnd) a.wakeUpTime = a.windowEnd;
    return length;
}

void NKHTTPRequest::performThrottling() {
    std::lock_guard requestLock(d_->run.lock);
    if (!d_->connection.readStream) return;
    measureBandwidthUsage();
    if (!isBandwidthThrottled()) {
        scheduleReadStream();
        return;
    }
    std::optional<Date> wakeUp = bandwidthThrottlingWakeUpTime();
    // With no wake-up time set yet, the stream is left as it is.
    if (!wakeUp) return;
    if (*wakeUp <= now()) {
        scheduleReadStream();
    } else {
        unscheduleReadStream();
    }
}

// ---- The mobile-network mode

void NKHTTPRequest::setShouldThrottleBandwidthForWWAN(bool throttle) {
    if (throttle) {
        throttleBandwidthForWWANUsingLimit(mobileNetworkLimit);
        return;
    }
    // Called before the lock is taken, because it takes the account lock itself.
    unsubscribeFromNetworkReachabilityNotifications();
    std::lock_guard lock(account().lock);
    // The limit is a single field, so this also removes one set through setMaxBandwidthPerSecond.
    account().limit = 0;
    account().mobileOnly = false;
    account().onMobileNetwork = false;
}

void NKHTTPRequest::throttleBandwidthForWWANUsingLimit(unsigned long limit) {
    {
        std::lock_guard lock(account().lock);
        account().mobileOnly = true;
        account().limit = limit;
    }
    registerForNetworkReachabilityNotifications();
    // Sets the mobile-network flag straight away, without waiting for the first change
    // notification.
    reachabilityChanged();
}

void NKHTTPRequest::registerForNetworkReachabilityNotifications() {
    Ref<Reachability> reachability = Reachability::reachabilityForInternetConnection();
    if (!reachability) return;
    reachability->startNotifier();
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        kReachabilityChangedNotification, [](const Notification&) { reachabilityChanged(); });
    std::lock_guard lock(account().lock);
    account().reachability = std::move(reachability);
    account().reachabilityObservation = std::move(token);
}

void NKHTTPRequest::unsubscribeFromNetworkReachabilityNotifications() {
    Ref<Reachability> reachability;
    ObservationToken token;
    {
        std::lock_guard lock(account().lock);
        reachability = std::move(account().reachability);
        token = std::move(account().reachabilityObservation);
    }
    // Let go outside the lock: stopping may post on this thread.
    token.reset();
    if (reachability) reachability->stopNotifier();
}

bool NKHTTPRequest::isNetworkReachableViaWWAN() {
    Ref<Reachability> reachability;
    {
        std::lock_guard lock(account().lock);
        // The copied reference keeps the object alive while its status is read outside the lock.
        reachability = account().reachability;
    }
    // Without a registered notifier a temporary object answers; it is not stored in the account.
    if (!reachability) reachability = Reachability::reachabilityForInternetConnection();
    return reachability && reachability->currentReachabilityStatus() == ReachableViaWWAN;
}

void NKHTTPRequest::reachabilityChanged() {
    // Read before the lock: the answer comes from the platform.
    bool mobile = isNetworkReachableViaWWAN();
    std::lock_guard lock(account().lock);
    account().onMobileNetwork = mobile;
}

} // namespace zd
