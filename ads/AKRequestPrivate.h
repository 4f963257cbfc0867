// AKRequestPrivate: the request as the ad loading needs it.
//
// It implements the targeting setters of AKRequest and assembles the
// parameter dictionary that the ad script turns into the ad URL: the
// device facts, the network type, the targeting, the location, the
// statistics of earlier ads (reported once, then reset) and the request's
// sequence number.
#pragma once

#include "ads/AKRequest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd {

class AKLocation;

class AKRequestPrivate : public AKRequest {
public:
    AKRequestPrivate() = default;
    // A copy of every field but the counter.
    explicit AKRequestPrivate(const AKRequest& request);

    Ref<AKRequest> copy() const override;

    void setBirthdayWithMonth(int month, int day, int year) override;
    void setLocationWithLatitude(float latitude, float longitude, float accuracy) override;
    void setLocationWithDescription(std::string_view description) override;
    // Ignores an empty keyword.
    void addKeyword(std::string_view keyword) override;

    const Ref<AKLocation>& location() const { return location_; }
    bool interstitialAd() const { return interstitialAd_; }
    void setInterstitialAd(bool interstitial) { interstitialAd_ = interstitial; }
    std::int32_t counter() const { return counter_; }
    void setCounter(std::int32_t counter) { counter_ = counter; }

    // "m", "f" or nullopt.
    std::optional<std::string> genderString() const;
    // "yyyyMMdd", or nullopt without a birthday.
    std::optional<std::string> birthdayString() const;

    static bool deviceAtLeastMinimumOSMajorVersion(int major, int minor);

    // The parameters of the next ad request; reports and resets the statistics.
    Dictionary parameters() const { return assemble(false); }
    // The same for an error report: without the advertising identifier and
    // the location, and leaving the statistics for the next request.
    Dictionary reportParameters() const { return assemble(true); }

    std::string description() const;

private:
    Dictionary assemble(bool forReport) const;

    Ref<AKLocation> location_;
    bool interstitialAd_ = false;
    std::int32_t counter_ = 0;
};

} // namespace zd
