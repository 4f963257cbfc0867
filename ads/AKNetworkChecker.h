// AKNetworkChecker: which kind of network the ads are loaded over.
//
// The shared checker watches the reachability of the ad server's host (see
// AKSettings) on the main run loop and names the network type for the ad
// request: "wi" when reachable, "ed" when only over the cellular network,
// nothing before the first answer or without a network.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class Reachability;

class AKNetworkChecker : public Object {
public:
    enum NetworkType : std::int32_t { Unknown = 0, NoNetwork = 1, Reachable = 2, ReachableViaCellular = 3 };

    // Made and enabled on first use.
    static AKNetworkChecker& sharedChecker();

    AKNetworkChecker() = default;
    ~AKNetworkChecker() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return networkRef_ != nullptr; }

    std::int32_t networkType() const { return networkType_; }
    std::uint32_t changeCount() const { return changeCount_; }
    std::optional<std::string> networkTypeString() const;

    void startNetworkChecking();
    void stopNetworkChecking();

private:
    void reachabilityChanged(std::uint32_t flags);

    Ref<Reachability> networkRef_;
    ObservationToken observation_;
    std::int32_t networkType_ = Unknown;
    std::uint32_t changeCount_ = 0;
};

} // namespace zd
