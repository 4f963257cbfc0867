// CLLocationManager: where the machine is, for a caller that asks.
//
// Fixes come from GeoClue, the desktop's location service on the system
// bus, when it is there. A fixed place can be set instead with the
// environment variable ZENDREL_LOCATION="latitude,longitude[,accuracy in
// metres]" (tests and machines without GeoClue use it); it wins over
// GeoClue. With neither, locationServicesEnabled() answers false and
// startUpdatingLocation() fails with "location unavailable"
// (kCLErrorDomain, kCLErrorLocationUnknown). Updates and failures reach the
// delegate from the main run loop, never inside the call that started them.
// Main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <memory>
#include <optional>

namespace zd {

class CLLocationManager;
namespace detail { class LocationSource; }

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};

using CLLocationAccuracy = double;
using CLLocationDistance = double;
inline constexpr CLLocationAccuracy kCLLocationAccuracyBest = -1;
inline constexpr CLLocationDistance kCLDistanceFilterNone = -1;

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
enum CLError : std::int64_t { kCLErrorLocationUnknown = 0, kCLErrorDenied = 1 };

class CLLocation : public Object {
public:
    // timestamp: seconds since 1970-01-01 UTC.
    CLLocation(CLLocationCoordinate2D coordinate, CLLocationAccuracy horizontalAccuracy, double timestamp);

    CLLocationCoordinate2D coordinate() const { return coordinate_; }
    // Metres; negative when unknown.
    CLLocationAccuracy horizontalAccuracy() const { return horizontalAccuracy_; }
    double timestamp() const { return timestamp_; }

private:
    CLLocationCoordinate2D coordinate_;
    CLLocationAccuracy horizontalAccuracy_;
    double timestamp_;
};

// Every message is optional.
class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocationFromLocation(CLLocationManager&, const Ref<CLLocation>& /*newLocation*/,
                                                                const Ref<CLLocation>& /*oldLocation*/) {}
    virtual void locationManagerDidFailWithError(CLLocationManager&, const Error&) {}
};

class CLLocationManager : public Object {
public:
    CLLocationManager();
    ~CLLocationManager() override;

    // A fixed place or a reachable GeoClue.
    static bool locationServicesEnabled();
    // The place ZENDREL_LOCATION names, stamped now; null when unset or unreadable.
    static Ref<CLLocation> fixedLocation();

    Ref<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<CLLocationManagerDelegate>& delegate) { delegate_ = delegate; }
    CLLocationAccuracy desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(CLLocationAccuracy accuracy) { desiredAccuracy_ = accuracy; }
    CLLocationDistance distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(CLLocationDistance distance) { distanceFilter_ = distance; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }
    // The last fix delivered; null before the first.
    const Ref<CLLocation>& location() const { return location_; }

    // The source's reports; for detail::LocationSource.
    void deliver(const Ref<CLLocation>& location);
    void fail(const Error& error);

private:
    Weak<CLLocationManagerDelegate> delegate_;
    CLLocationAccuracy desiredAccuracy_ = kCLLocationAccuracyBest;
    CLLocationDistance distanceFilter_ = kCLDistanceFilterNone;
    bool updating_ = false;
    // Bumped by each start and stop, so a report queued for an earlier run
    // is dropped.
    unsigned generation_ = 0;
    Ref<CLLocation> location_;
    std::unique_ptr<detail::LocationSource> source_;
};

} // namespace zd
