/*
 * Holds one timing per category in a map that outlives the process through the user defaults. The
 * constructor loads the map, and it is saved as a whole when the application is about to terminate
 * and when the manager is destroyed. Additions and removals change only the map, so a removed
 * timing stays in the defaults until the next save.
 */
#include "ads/AKTimingManager.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"

namespace zd {

AKTimingManager::AKTimingManager(std::string identifier, UserDefaults* defaults)
    : identifier_(std::move(identifier)), defaults_(defaults ? *defaults : UserDefaults::standard()) {
    loadPersistentTimings();
    // The callback uses this, so the observation must end no later than the manager does.
    terminateObservation_ = NotificationCenter::defaultCenter().observe(
        UIApplicationWillTerminateNotification, [this](const Notification&) { savePersistentTimings(); });
}

AKTimingManager::~AKTimingManager() { savePersistentTimings(); }

std::string AKTimingManager::defaultsKey() const { return "ak_timing_" + identifier_; }

Ref<AKTiming> AKTimingManager::addTimingWithCategory(std::string_view category) {
    auto timing = AKTiming::timingWithCategory(category);
    addTiming(timing);
    return timing;
}

// A second timing of the same category replaces the first. Null is ignored, which lets
// addTimingWithCategory pass on the result for an empty name.
void AKTimingManager::addTiming(const Ref<AKTiming>& timing) {
    if (timing) timings_[timing->category()] = timing;
}

Ref<AKTiming> AKTimingManager::timingForCategory(std::string_view category) const {
    auto found = timings_.find(category);
    return found == timings_.end() ? nullptr : found->second;
}

// Removal goes by name: whatever timing is stored under this category goes, even if it is another
// object.
void AKTimingManager::removeTiming(const Ref<AKTiming>& timing) {
    if (timing) removeTimingForCategory(timing->category());
}

void AKTimingManager::removeTimingForCategory(std::string_view category) {
    if (auto found = timings_.find(category); found != timings_.end()) timings_.erase(found);
}

void AKTimingManager::removeTimingsForCategories(const std::vector<std::string>& categories) {
    for (const auto& category : categories) removeTimingForCategory(category);
}

std::vector<std::string> AKTimingManager::categories() const {
    std::vector<std::string> result;
    for (const auto& [category, timing] : timings_) result.push_back(category);
    return result;
}

std::vector<Ref<AKTiming>> AKTimingManager::timings() const {
    std::vector<Ref<AKTiming>> result;
    for (const auto& [category, timing] : timings_) result.push_back(timing);
    return result;
}

void AKTimingManager::savePersistentTimings() {
    Dictionary stored;
    for (const auto& [category, timing] : timings_) stored.set(category, timing->dictionaryRepresentation());
    defaults_.setObject(Value(std::move(stored)), defaultsKey());
    defaults_.synchronize();
}

void AKTimingManager::loadPersistentTimings() {
    // An entry that cannot be rebuilt comes back null and is dropped by addTiming.
    for (const auto& [category, form] : defaults_.dictionaryForKey(defaultsKey()))
        addTiming(AKTiming::timingWithDictionaryRepresentation(form));
}

} // namespace zd
