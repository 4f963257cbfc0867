/*
 * Makes locations from coordinates or from a text, stamps them with the current time and renders
 * them as the string returned by oolongRepresentation. Coordinates win when they are precise and
 * are encrypted, by default with the key from the shared settings; otherwise the text is encoded
 * without a key. With neither usable, the result is nullopt.
 */
#include "ads/AKLocation.h"

#include "ads/AKSettings.h"
#include "ads/AKBaseNStringEncoding.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr const char* kHeader = "role: 6 producer: 24 historical_role: 1 historical_producer: 12 timestamp: %.0f ";

std::string websafeBase64(std::span<const std::uint8_t> bytes) {
    auto encoding = AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding();
    encoding->setDoPad(false);
    return encoding->encode(bytes);
}

} // namespace

// Both coordinates must be in range and farther than kEpsilon from zero, so 0, 10 is not precise,
// and NaN fails the comparisons.
bool AKLocation::isPrecise(float latitude, float longitude) {
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180 &&
           std::fabs(latitude) > kEpsilon && std::fabs(longitude) > kEpsilon;
}

Ref<AKLocation> AKLocation::locationWithLatitude(float latitude, float longitude, float accuracy) {
    if (!isPrecise(latitude, longitude)) return nullptr;
    auto location = make<AKLocation>();
    location->latitude_ = latitude;
    location->longitude_ = longitude;
    location->accuracy_ = accuracy;
    location->timestamp_ = Clock::now().seconds;
    return location;
}

Ref<AKLocation> AKLocation::locationWithDescription(std::string_view description) {
    if (description.empty()) return nullptr;
    auto location = make<AKLocation>();
    location->description_ = std::string(description);
    location->timestamp_ = Clock::now().seconds;
    return location;
}

Ref<AKLocation> AKLocation::copy() const {
    auto location = make<AKLocation>();
    location->latitude_ = latitude_;
    location->longitude_ = longitude_;
    location->accuracy_ = accuracy_;
    location->description_ = description_;
    // The copy keeps the time of the original and isn't stamped anew.
    location->timestamp_ = timestamp_;
    return location;
}

std::optional<std::string> AKLocation::oolongRepresentation() const {
    return oolongRepresentation(AKSettings::shared().locationKey);
}

std::optional<std::string> AKLocation::oolongRepresentation(
    const std::optional<std::array<std::uint8_t, 16>>& key) const {
    const double microseconds = timestamp_ * 1e6;
    if (isPrecise()) {
        // Without a key, precise coordinates give no result at all, not even the description.
        if (!key) return std::nullopt;
        // The casts cut towards zero: latitude 37.5 becomes 375000000 and accuracy 12.5 becomes
        // 12500. The largest longitude, 180, gives 1800000000, which fits even a 32-bit long.
        const std::string plain =
            format(kHeader, microseconds) +
            format("latlng <latitude_e7: %ld longitude_e7: %ld> radius: %ld", static_cast<long>(latitude_ * 1e7),
                   static_cast<long>(longitude_ * 1e7), static_cast<long>(accuracy_ * 1000));
        const Data ivBytes = Random::bytes(16);
        Crypto::Key128 iv;
        std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());
        std::optional<Data> cipher = Crypto::aes128CbcEncrypt(*key, iv, Data(plain.begin(), plain.end()));
        if (!cipher) return std::nullopt;
        // The random IV goes in front in the clear, as decryption needs it; the cipher text starts
        // at byte 16.
        Data message(iv.begin(), iv.end());
        message.insert(message.end(), cipher->begin(), cipher->end());
        return "e1+" + websafeBase64(message);
    }
    if (description_.empty()) return std::nullopt;
    std::string quoted = description_;
    // A double quote in the text would end the quoted loc value early.
    std::replace(quoted.begin(), quoted.end(), '"', '\'');
    const std::string plain = format(kHeader, microseconds) + "loc: \"" + quoted + "\"";
    return "a+" + websafeBase64(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
}

// The text comes first here, while oolongRepresentation prefers the coordinates.
std::string AKLocation::description() const {
    if (!description_.empty()) return description_;
    if (isPrecise()) return format("%f,%f", latitude_, longitude_);
    return {};
}

// Timestamps don't count. Neighbouring floats from 2 upwards lie more than kEpsilon apart, so for
// such coordinates the tolerance amounts to exact equality.
bool AKLocation::isEqual(const AKLocation& other) const {
    if (isPrecise() != other.isPrecise()) return false;
    if (!isPrecise()) return description_ == other.description_;
    return std::fabs(latitude_ - other.latitude_) <= kEpsilon && std::fabs(longitude_ - other.longitude_) <= kEpsilon &&
           std::fabs(accuracy_ - other.accuracy_) <= kEpsilon;
}

} // namespace zd
