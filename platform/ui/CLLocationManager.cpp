/*
 * Reports a position to a delegate, either a fixed one read from the environment or those of a
 * LocationSource owned by the manager. Starting picks the fixed place first, then the source, and
 * otherwise queues a failure. Reports pass through deliver() or fail(), which ignore them unless
 * updating is on. The manager must be held by a Ref before it is started, since its queued reports
 * need shared_from_this().
 */
#include "platform/ui/CLLocationManager.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/detail/LocationSource.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace zd {

namespace {

// A fixed place is as good as a fix gets.
constexpr CLLocationAccuracy kFixedAccuracy = 10;

// Accepts text only if it is a finite number up to its last character. "12abc" stops early and is
// refused, "inf" parses but is not finite, and empty text makes stod throw.
std::optional<double> number(const std::string& text) {
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

CLLocation::CLLocation(CLLocationCoordinate2D coordinate, CLLocationAccuracy horizontalAccuracy, double timestamp)
    : coordinate_(coordinate), horizontalAccuracy_(horizontalAccuracy), timestamp_(timestamp) {}

CLLocationManager::CLLocationManager() = default;

CLLocationManager::~CLLocationManager() = default;

// The environment is read afresh on each call. "51.5,-0.1" gives two parts and the default
// accuracy of 10; "51.5,,5" has an empty longitude and gives null.
Ref<CLLocation> CLLocationManager::fixedLocation() {
    const char* setting = std::getenv("ZENDREL_LOCATION");
    if (!setting || !*setting) return nullptr;
    std::vector<std::string> parts;
    std::istringstream fields(setting);
    for (std::string part; std::getline(fields, part, ',');) parts.push_back(part);
    if (parts.size() < 2 || parts.size() > 3) return nullptr;
    auto latitude = number(parts[0]);
    auto longitude = number(parts[1]);
    auto accuracy = parts.size() == 3 ? number(parts[2]) : std::optional<double>(kFixedAccuracy);
    // The empty optionals are ruled out before the range checks dereference them.
    if (!latitude || !longitude || !accuracy || std::abs(*latitude) > 90 || std::abs(*longitude) > 180 || *accuracy < 0)
        return nullptr;
    return make<CLLocation>(CLLocationCoordinate2D{*latitude, *longitude}, *accuracy,
                            static_cast<double>(std::time(nullptr)));
}

bool CLLocationManager::locationServicesEnabled() {
    return fixedLocation() != nullptr || detail::LocationSource::serviceAvailable();
}

// A second start while updating changes nothing, so one run has one source or one queued report.
void CLLocationManager::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    ++generation_;
    if (Ref<CLLocation> location = fixedLocation()) {
        // The queued block holds the manager weakly, so waiting in the run loop does not keep it
        // alive. Start, stop, start takes generation_ from 1 to 3; the first block still carries 1
        // and is dropped, though updating_ is true again.
        Weak<CLLocationManager> self = std::static_pointer_cast<CLLocationManager>(shared_from_this());
        unsigned generation = generation_;
        RunLoop::main().perform([self, location, generation] {
            if (Ref<CLLocationManager> manager = self.lock(); manager && manager->generation_ == generation)
                manager->deliver(location);
        });
        return;
    }
    if (detail::LocationSource::serviceAvailable()) {
        source_ = std::make_unique<detail::LocationSource>(*this);
        return;
    }
    Weak<CLLocationManager> self = std::static_pointer_cast<CLLocationManager>(shared_from_this());
    unsigned generation = generation_;
    RunLoop::main().perform([self, generation] {
        if (Ref<CLLocationManager> manager = self.lock(); manager && manager->generation_ == generation)
            manager->fail(Error::withDescription(kCLErrorDomain, kCLErrorLocationUnknown, "location unavailable"));
    });
}

// Destroys the source but keeps location_, so the first report of a later run has the last one of
// this run as its old location.
void CLLocationManager::stopUpdatingLocation() {
    updating_ = false;
    ++generation_;
    source_.reset();
}

// location_ is replaced before the delegate is called, so a delegate that asks for location()
// already sees the new fix. The old one passed along is null the first time.
void CLLocationManager::deliver(const Ref<CLLocation>& location) {
    if (!updating_) return;
    Ref<CLLocation> previous = location_;
    location_ = location;
    // Keep the manager alive through what the delegate does with it.
    Ref<CLLocationManager> self = std::static_pointer_cast<CLLocationManager>(shared_from_this());
    if (Ref<CLLocationManagerDelegate> delegate = delegate_.lock())
        delegate->locationManagerDidUpdateToLocationFromLocation(*this, location, previous);
}

// updating_ stays true after a failure, so the caller has to stop before another start has any
// effect.
void CLLocationManager::fail(const Error& error) {
    if (!updating_) return;
    Ref<CLLocationManager> self = std::static_pointer_cast<CLLocationManager>(shared_from_this());
    if (Ref<CLLocationManagerDelegate> delegate = delegate_.lock()) delegate->locationManagerDidFailWithError(*this, error);
}

} // namespace zd
