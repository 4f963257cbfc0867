/*
 * Turns a target's flags into a network status and polls them for changes. Each query goes through
 * readFlags(), which asks the shared ReachabilitySource afresh, and networkStatusForFlags()
 * interprets the answer; lastFlags_ serves only the notifier's comparison. The default source sets
 * no flags but Reachable and IsDirect, so the others matter only with a source installed through
 * setShared().
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <mutex>

namespace zd {

namespace {

// Reads the interfaces: a running interface other than loopback with an
// IPv4 address makes everything reachable directly; the local link also
// needs a link-local (169.254/16) or private address on it.
class InterfaceReachabilitySource : public ReachabilitySource {
public:
    std::optional<std::uint32_t> flagsForKey(const std::string& key) override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return std::nullopt;
        bool up = false;
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            if ((i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK)) up = true;
        }
        freeifaddrs(list);
        // No flags is an answer, unlike the nullopt of a failed read. Both end as NotReachable,
        // but the notifier sees a move from one to the other as a change.
        if (!up) return 0u;
        std::uint32_t flags = ReachabilityFlagReachable;
        if (key == Reachability::LocalWiFiConnectionKey) flags |= ReachabilityFlagIsDirect;
        return flags;
    }
};

// Guards the pointer, not the source: flagsForKey() runs outside the lock.
std::mutex sourceMutex;
std::shared_ptr<ReachabilitySource>& sharedSource() {
    static std::shared_ptr<ReachabilitySource> source = std::make_shared<InterfaceReachabilitySource>();
    return source;
}

} // namespace

// The caller gets its own reference, so a source replaced during a call lives until that call is
// over.
std::shared_ptr<ReachabilitySource> ReachabilitySource::shared() {
    std::lock_guard lock(sourceMutex);
    return sharedSource();
}

// Null puts the interface reader back.
void ReachabilitySource::setShared(std::shared_ptr<ReachabilitySource> source) {
    std::lock_guard lock(sourceMutex);
    sharedSource() = source ? std::move(source) : std::make_shared<InterfaceReachabilitySource>();
}

Ref<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    if (hostName.empty()) return nullptr;
    return make<Reachability>(hostName);
}

Ref<Reachability> Reachability::reachabilityWithAddress(const sockaddr_in& address) {
    if (address.sin_family != AF_INET) return nullptr;
    return make<Reachability>(makeAddressKey(address.sin_addr.s_addr));
}

Ref<Reachability> Reachability::reachabilityForInternetConnection() {
    return make<Reachability>(InternetConnectionKey);
}

Ref<Reachability> Reachability::reachabilityForLocalWiFi() { return make<Reachability>(LocalWiFiConnectionKey); }

std::string Reachability::makeAddressKey(std::uint32_t address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

Reachability::Reachability(std::string key) : key_(std::move(key)) {}

Reachability::~Reachability() { stopNotifier(); }

// A second call replaces the running timer. The flags read here are the baseline, so nothing is
// posted for the state at the start.
bool Reachability::startNotifier(double interval) {
    stopNotifier();
    lastFlags_ = readFlags();
    // The timer holds the object weakly: an owner keeps it alive for as
    // long as it wants notifications.
    Weak<Reachability> weak = self<Reachability>();
    timer_ = Timer::scheduled(interval, true, [weak](Timer& timer) {
        Ref<Reachability> reachability = weak.lock();
        if (!reachability) {
            timer.invalidate();
            return;
        }
        std::optional<std::uint32_t> flags = reachability->readFlags();
        // Compares optionals, so a read that starts or stops failing is also a change.
        if (flags == reachability->lastFlags_) return;
        // Stored before posting, so an observer that restarts the notifier keeps the baseline it
        // has just read.
        reachability->lastFlags_ = flags;
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, reachability);
    });
    return timer_ != nullptr;
}

void Reachability::stopNotifier() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
}

std::optional<std::uint32_t> Reachability::readFlags() { return ReachabilitySource::shared()->flagsForKey(key_); }

// The order of the tests decides. WWAN wins even when a connection is still required. Without it,
// Reachable alone (0x2) leaves rest at 0 and means WiFi; 0x7 leaves exactly 0x5, required and
// transient, and is not reachable; 0x27 adds on-demand, so rest is 0x25 and WiFi again. On-traffic
// alone (0xA) leaves 0x8 and is not reachable.
NetworkStatus Reachability::networkStatusForFlags(std::uint32_t flags) const {
    if (!(flags & ReachabilityFlagReachable)) return NotReachable;
    if (key_ == LocalWiFiConnectionKey) return (flags & ReachabilityFlagIsDirect) ? ReachableViaWiFi : NotReachable;
    if (flags & ReachabilityFlagIsWWAN) return ReachableViaWWAN;
    std::uint32_t rest = flags & ~(ReachabilityFlagReachable | ReachabilityFlagIsLocalAddress | ReachabilityFlagIsDirect);
    if (rest == (ReachabilityFlagConnectionRequired | ReachabilityFlagTransientConnection)) return NotReachable;
    if (rest & ReachabilityFlagTransientConnection) return ReachableViaWiFi;
    if (rest == 0) return ReachableViaWiFi;
    return (rest & ReachabilityFlagConnectionRequired) ? ReachableViaWiFi : NotReachable;
}

NetworkStatus Reachability::currentReachabilityStatus() {
    std::optional<std::uint32_t> flags = readFlags();
    return flags ? networkStatusForFlags(*flags) : NotReachable;
}

bool Reachability::isReachable() {
    std::optional<std::uint32_t> flags = readFlags();
    return flags && networkStatusForFlags(*flags) != NotReachable;
}

bool Reachability::isReachableViaWWAN() { return currentReachabilityStatus() == ReachableViaWWAN; }
bool Reachability::isReachableViaWiFi() { return currentReachabilityStatus() == ReachableViaWiFi; }
bool Reachability::isConnectionRequired() { return reachabilityFlags() & ReachabilityFlagConnectionRequired; }

// Both halves are needed: 0xE, with required and on-traffic set, gives true, while 0xA, without
// required, gives false.
bool Reachability::isConnectionOnDemand() {
    std::uint32_t flags = reachabilityFlags();
    return (flags & ReachabilityFlagConnectionRequired) &&
           (flags & (ReachabilityFlagConnectionOnTraffic | ReachabilityFlagConnectionOnDemand));
}

bool Reachability::isInterventionRequired() {
    std::uint32_t flags = reachabilityFlags();
    return (flags & ReachabilityFlagConnectionRequired) && (flags & ReachabilityFlagInterventionRequired);
}

// A failed read becomes 0, so the flag tests built on this answer false then.
std::uint32_t Reachability::reachabilityFlags() { return readFlags().value_or(0); }

} // namespace zd
