#include "ads/AKNetworkChecker.h"

#include "ads/AKSettings.h"
#include "platform/net/Reachability.h"

namespace zd {

AKNetworkChecker& AKNetworkChecker::sharedChecker() {
    // Lives for the process: never destroyed, so no exit-time teardown
    // reaches a run loop that is already gone.
    static const Ref<AKNetworkChecker>* shared = [] {
        auto* checker = new Ref<AKNetworkChecker>(make<AKNetworkChecker>());
        (*checker)->setEnabled(true);
        return checker;
    }();
    return **shared;
}

AKNetworkChecker::~AKNetworkChecker() { stopNetworkChecking(); }

void AKNetworkChecker::setEnabled(bool enabled) {
    if (enabled) startNetworkChecking();
    else stopNetworkChecking();
}

std::optional<std::string> AKNetworkChecker::networkTypeString() const {
    switch (networkType_) {
    case Reachable: return "wi";
    case ReachableViaCellular: return "ed";
    default: return std::nullopt;
    }
}

void AKNetworkChecker::startNetworkChecking() {
    networkType_ = Unknown;
    if (networkRef_) return;
    networkRef_ = Reachability::reachabilityWithHostName(AKSettings::shared().reachabilityHostName);
    if (!networkRef_) return;
    Weak<Reachability> target = networkRef_;
    observation_ = NotificationCenter::defaultCenter().observe(
        kReachabilityChangedNotification,
        [this, target](const Notification&) {
            if (auto reachability = target.lock()) reachabilityChanged(reachability->reachabilityFlags());
        },
        networkRef_);
    // The notifier polls on the loop it starts on: the main one, where the
    // checker is used.
    networkRef_->startNotifier();
}

void AKNetworkChecker::stopNetworkChecking() {
    observation_.reset();
    if (networkRef_) networkRef_->stopNotifier();
    networkRef_.reset();
    networkType_ = Unknown;
}

void AKNetworkChecker::reachabilityChanged(std::uint32_t flags) {
    ++changeCount_;
    if (flags & ReachabilityFlagReachable)
        networkType_ = (flags & ReachabilityFlagIsWWAN) ? ReachableViaCellular : Reachable;
    else
        networkType_ = NoNetwork;
}

} // namespace zd
