// The identifiers the tracker shares with an ad component: a random hit id
// per page view or event, and the visitor and session they belong to.
//
// ANAdHitIdGenerator draws the ids only when an ad component is part of the
// program (a class "AKRequest" or "AKAdView" is registered); otherwise every
// id is 0 and hits carry none. ANAdInfo keeps the last id drawn;
// ANGlobalStore gives the parameters an ad request would carry.
#pragma once

#include "analytics/ANErrors.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace zd {

class ANAdInfo {
public:
    static ANAdInfo& shared();

    std::int32_t adHitId() const;
    void setAdHitId(std::int32_t id);
    // Draws a new id and keeps it.
    std::int32_t generateHitId();
    // "A,<visitor>,<session>,<hit id>", or nullopt without a hit id or a
    // started tracker session.
    std::optional<std::string> joinId() const;

    void setRandomSource(ANRandomSource random);

private:
    ANAdInfo() = default;
    mutable std::mutex mutex_;
    std::int32_t adHitId_ = 0;
    ANRandomSource random_ = ANSystemRandomSource();
};

class ANAdHitIdGenerator {
public:
    // Finds out whether an ad component is present.
    ANAdHitIdGenerator();
    explicit ANAdHitIdGenerator(bool adSdkInstalled) : adSdkInstalled_(adSdkInstalled) {}

    std::int32_t adHitId() const;

private:
    bool adSdkInstalled_;
};

class ANGlobalStore {
public:
    // "ana_hid", "ana_sid", "ana_vid", "ana_fc" and "ana_wpids"; empty while
    // the tracker has no account, session or visitor.
    static Dictionary parameters();
};

} // namespace zd
