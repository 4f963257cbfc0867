// AKTimingManager: a named set of timings that survives restarts.
//
// The timings are kept by category and saved in the standard user defaults
// under "ak_timing_<identifier>": when asked (synchronize), when the
// application is about to terminate, and when the manager goes away.
#pragma once

#include "ads/AKTiming.h"
#include "platform/foundation/NotificationCenter.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class UserDefaults;

class AKTimingManager : public Object {
public:
    // Loads what was saved for the identifier. The defaults are the
    // standard ones unless given.
    explicit AKTimingManager(std::string identifier, UserDefaults* defaults = nullptr);
    ~AKTimingManager() override;

    Ref<AKTiming> addTimingWithCategory(std::string_view category);
    // Keyed by its category, replacing; null is ignored.
    void addTiming(const Ref<AKTiming>& timing);
    Ref<AKTiming> timingForCategory(std::string_view category) const;
    void removeTiming(const Ref<AKTiming>& timing);
    void removeTimingForCategory(std::string_view category);
    void removeTimingsForCategories(const std::vector<std::string>& categories);
    void removeAllTimings() { timings_.clear(); }
    std::vector<std::string> categories() const;
    std::vector<Ref<AKTiming>> timings() const;
    const std::string& identifier() const { return identifier_; }

    void synchronize() { savePersistentTimings(); }
    void savePersistentTimings();
    void loadPersistentTimings();

private:
    std::string defaultsKey() const;

    std::string identifier_;
    UserDefaults& defaults_;
    std::map<std::string, Ref<AKTiming>, std::less<>> timings_;
    ObservationToken terminateObservation_;
};

} // namespace zd
