/*
 * Keeps the hit id that the tracker and ad requests share, and joins it with the tracker's visitor
 * and session. Each id drawn replaces the stored one, and joinId() and the parameters read
 * whichever was set last. One mutex guards the id and the random source.
 */
#include "analytics/ANAdInfo.h"

#include "analytics/ANTracker.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Log.h"

namespace zd {

ANAdInfo& ANAdInfo::shared() {
    static ANAdInfo info;
    return info;
}

std::int32_t ANAdInfo::adHitId() const {
    std::lock_guard lock(mutex_);
    return adHitId_;
}

void ANAdInfo::setAdHitId(std::int32_t id) {
    std::lock_guard lock(mutex_);
    adHitId_ = id;
}

std::int32_t ANAdInfo::generateHitId() {
    std::lock_guard lock(mutex_);
    // Written directly, since setAdHitId() would lock the same non-recursive mutex again.
    adHitId_ = static_cast<std::int32_t>(random_());
    return adHitId_;
}

void ANAdInfo::setRandomSource(ANRandomSource random) {
    std::lock_guard lock(mutex_);
    random_ = std::move(random);
}

std::optional<std::string> ANAdInfo::joinId() const {
    // Read through the locking getter, so the mutex is free again while the tracker is asked. With
    // id 7, visitor v and session s the result is "A,v,s,7".
    std::int32_t id = adHitId();
    if (id == 0) return std::nullopt;
    Ref<ANTracker> tracker = ANTracker::sharedTracker();
    std::optional<std::string> visitor = tracker->visitorIDForAds(), session = tracker->sessionIDForAds();
    if (!visitor || !session) return std::nullopt;
    return format("A,%s,%s,%d", visitor->c_str(), session->c_str(), id);
}

ANAdHitIdGenerator::ANAdHitIdGenerator()
    : adSdkInstalled_(ClassRegistry::shared().hasClass("AKRequest") || ClassRegistry::shared().hasClass("AKAdView")) {}

std::int32_t ANAdHitIdGenerator::adHitId() const { return adSdkInstalled_ ? ANAdInfo::shared().generateHitId() : 0; }

Dictionary ANGlobalStore::parameters() {
    Ref<ANTracker> tracker = ANTracker::sharedTracker();
    std::optional<std::string> account = tracker->accountIDForAdk(), session = tracker->sessionIDForAds(),
                               visitor = tracker->visitorIDForAds();
    // One missing identifier drops them all. A hit id of 0 does not: it is passed on as "0".
    if (!account || !session || !visitor) return {};
    return Dictionary{{"ana_hid", std::to_string(ANAdInfo::shared().adHitId())},
                      {"ana_sid", *session},
                      {"ana_vid", *visitor},
                      {"ana_fc", 1},
                      {"ana_wpids", *account}};
}

} // namespace zd
