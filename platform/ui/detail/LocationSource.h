// GeoClue behind CLLocationManager: a client of the system bus's location
// service that reports each new fix to its manager. The GLib pump runs
// while a source lives.
#pragma once

namespace zd {
class CLLocationManager;
}

namespace zd::detail {

class LocationSource {
public:
    // Whether GeoClue runs, or can be started, on the system bus; asked
    // once per process.
    static bool serviceAvailable();

    // Starts the client; fixes and the failure go to the manager.
    explicit LocationSource(CLLocationManager& manager);
    ~LocationSource();
    LocationSource(const LocationSource&) = delete;
    LocationSource& operator=(const LocationSource&) = delete;

    struct State;

private:
    State* state_;
};

} // namespace zd::detail
