// AKTiming: one named interval on the monotonic clock, with values kept
// beside it.
//
// The ad statistics time their steps (page load, click, landing page) with
// timings and report the elapsed milliseconds with the next ad request. A
// timing is idle, running after start() or ended after end(); its
// dictionary form is what AKTimingManager keeps in the user defaults.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

inline constexpr const char* kAKTimingCategoryKey = "category";
inline constexpr const char* kAKTimingStartKey = "start";
inline constexpr const char* kAKTimingEndKey = "end";
inline constexpr const char* kAKTimingKeyUserDataKey = "userData";

class AKTiming : public Object {
public:
    // Null for an empty category.
    static Ref<AKTiming> timingWithCategory(std::string_view category);
    // Null when the dictionary names no category.
    static Ref<AKTiming> timingWithDictionaryRepresentation(const Value& dictionary);

    explicit AKTiming(std::string category) : category_(std::move(category)) {}

    Value dictionaryRepresentation() const;
    Ref<AKTiming> copy() const;

    const std::string& category() const { return category_; }
    double startSeconds() const { return startSeconds_; }
    double endSeconds() const { return endSeconds_; }

    void start();
    // Only a started timing ends.
    void end();
    void reset();
    bool isActive() const { return startSeconds_ != 0 && endSeconds_ == 0; }

    // Until the end, or until now while running; 0 when never started.
    std::uint64_t elapsedMilliseconds() const;
    std::string elapsedMillisecondsString() const;

    // A null value is ignored.
    void setValue(Value value, std::string_view key);
    Value valueForKey(std::string_view key) const;
    void removeValueForKey(std::string_view key);
    Dictionary keysAndValues() const { return userData_.value_or(Dictionary()); }

    // Seconds of the monotonic clock.
    static double counter();

    std::string description() const;

private:
    std::string category_;
    double startSeconds_ = 0;
    double endSeconds_ = 0;
    std::optional<Dictionary> userData_;
};

} // namespace zd
