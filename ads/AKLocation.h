// AKLocation: where the person is, as far as the publisher tells the ad
// request.
//
// Either a precise position (latitude and longitude away from 0 and within
// range, with an accuracy in metres) or a free description ("Berlin"). The
// request sends it as one text: a description in readable form after "a+",
// a precise position only encrypted under the location key of AKSettings
// (AES-128-CBC, a fresh random IV sent before the cipher text) after "e1+";
// with no key set, a precise position is not sent at all.
#pragma once

#include "platform/foundation/Object.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class AKLocation : public Object {
public:
    // Null unless the position is precise.
    static Ref<AKLocation> locationWithLatitude(float latitude, float longitude, float accuracy);
    // Null for an empty description.
    static Ref<AKLocation> locationWithDescription(std::string_view description);

    static bool isPrecise(float latitude, float longitude);

    Ref<AKLocation> copy() const;

    float latitude() const { return latitude_; }
    float longitude() const { return longitude_; }
    float accuracy() const { return accuracy_; }
    // Seconds since 1970, set when the location was made.
    double timestamp() const { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    bool isPrecise() const { return description_.empty() && isPrecise(latitude_, longitude_); }

    // "a+..." or "e1+..."; nullopt when there is nothing to send.
    std::optional<std::string> oolongRepresentation() const;
    // The same with the key given, for a precise position.
    std::optional<std::string> oolongRepresentation(const std::optional<std::array<std::uint8_t, 16>>& key) const;

    // The description, "%f,%f" of a precise position, else "".
    std::string description() const;
    bool isEqual(const AKLocation& other) const;

    AKLocation() = default;

private:
    float latitude_ = 0, longitude_ = 0, accuracy_ = 0;
    std::string description_;
    double timestamp_ = 0;
};

} // namespace zd
