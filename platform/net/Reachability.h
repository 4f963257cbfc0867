// Reachability: whether a network target can be reached now, and through
// which kind of network, with a notification when that changes.
//
// A target is a host name, an IPv4 address, the internet in general or the
// local link. The answer comes from a ReachabilitySource as the platform's
// reachability flags; the default source reads the machine's interfaces
// (getifaddrs), and tests put a fake one in its place. Once started, the
// notifier polls on the run loop it was started on and posts
// "NetworkReachabilityChangedNotification" there, with the object as its
// sender, whenever the flags change.
#pragma once

#include "platform/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sockaddr_in;

namespace zd {

class Timer;

inline constexpr const char* kReachabilityChangedNotification = "NetworkReachabilityChangedNotification";

enum NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

enum ReachabilityFlags : std::uint32_t {
    ReachabilityFlagTransientConnection = 0x1,
    ReachabilityFlagReachable = 0x2,
    ReachabilityFlagConnectionRequired = 0x4,
    ReachabilityFlagConnectionOnTraffic = 0x8,
    ReachabilityFlagInterventionRequired = 0x10,
    ReachabilityFlagConnectionOnDemand = 0x20,
    ReachabilityFlagIsLocalAddress = 0x10000,
    ReachabilityFlagIsDirect = 0x20000,
    ReachabilityFlagIsWWAN = 0x40000,
};

// Answers the flags of a target named by its key; nullopt when they
// cannot be read.
class ReachabilitySource {
public:
    virtual ~ReachabilitySource() = default;
    virtual std::optional<std::uint32_t> flagsForKey(const std::string& key) = 0;

    // The source every object uses; the interface reader until replaced.
    static std::shared_ptr<ReachabilitySource> shared();
    static void setShared(std::shared_ptr<ReachabilitySource> source);
};

class Reachability : public Object {
public:
    static constexpr const char* InternetConnectionKey = "InternetConnection";
    static constexpr const char* LocalWiFiConnectionKey = "LocalWiFiConnection";

    // Null when no target can be made (an empty host name).
    static Ref<Reachability> reachabilityWithHostName(const std::string& hostName);
    static Ref<Reachability> reachabilityWithAddress(const sockaddr_in& address);
    static Ref<Reachability> reachabilityForInternetConnection();
    static Ref<Reachability> reachabilityForLocalWiFi();
    // "a.b.c.d" from the address as stored (network byte order).
    static std::string makeAddressKey(std::uint32_t address);

    explicit Reachability(std::string key);
    ~Reachability() override;

    // Polls every `interval` seconds on the current run loop; true when
    // scheduled.
    bool startNotifier(double interval = 1.0);
    void stopNotifier();

    NetworkStatus currentReachabilityStatus();
    bool isReachable();
    bool isReachableViaWWAN();
    bool isReachableViaWiFi();
    bool isConnectionRequired();
    bool connectionRequired() { return isConnectionRequired(); }
    bool isConnectionOnDemand();
    bool isInterventionRequired();
    std::uint32_t reachabilityFlags();
    NetworkStatus networkStatusForFlags(std::uint32_t flags) const;

    const std::string& key() const { return key_; }
    void setKey(std::string key) { key_ = std::move(key); }
    bool isEqual(const Reachability& other) const { return key_ == other.key_; }

private:
    std::optional<std::uint32_t> readFlags();

    std::string key_;
    Ref<Timer> timer_;
    std::optional<std::uint32_t> lastFlags_;
};

} // namespace zd
