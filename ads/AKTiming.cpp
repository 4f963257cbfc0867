/*
 * Measures an interval by storing a start and an end reading of the loop clock in seconds, with 0
 * meaning not set. start clears the end, end fills it, and elapsedMilliseconds works from
 * whichever are present. The dictionary form carries the whole state, so a running timing is still
 * running after it is copied or loaded again.
 */
#include "ads/AKTiming.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LoopClock.h"

#include <chrono>

namespace zd {

Ref<AKTiming> AKTiming::timingWithCategory(std::string_view category) {
    if (category.empty()) return nullptr;
    return make<AKTiming>(std::string(category));
}

Ref<AKTiming> AKTiming::timingWithDictionaryRepresentation(const Value& dictionary) {
    auto timing = timingWithCategory(dictionary[kAKTimingCategoryKey].stringValue());
    if (!timing) return nullptr;
    timing->startSeconds_ = dictionary[kAKTimingStartKey].doubleValue();
    timing->endSeconds_ = dictionary[kAKTimingEndKey].doubleValue();
    // Anything but a dictionary leaves userData_ unset, as for a timing that never had a value.
    if (const Value& userData = dictionary[kAKTimingKeyUserDataKey]; userData.isDictionary())
        timing->userData_ = userData.dictionary();
    return timing;
}

Value AKTiming::dictionaryRepresentation() const {
    Dictionary dictionary{{kAKTimingCategoryKey, Value(category_)},
                          {kAKTimingStartKey, Value(startSeconds_)},
                          {kAKTimingEndKey, Value(endSeconds_)}};
    if (userData_) dictionary.set(kAKTimingKeyUserDataKey, Value(*userData_));
    return Value(std::move(dictionary));
}

Ref<AKTiming> AKTiming::copy() const { return timingWithDictionaryRepresentation(dictionaryRepresentation()); }

void AKTiming::start() {
    startSeconds_ = counter();
    endSeconds_ = 0;
}

void AKTiming::end() {
    // Calling end again moves the end to the later time.
    if (startSeconds_ != 0) endSeconds_ = counter();
}

void AKTiming::reset() { startSeconds_ = endSeconds_ = 0; }

std::uint64_t AKTiming::elapsedMilliseconds() const {
    if (startSeconds_ == 0) return 0;
    // A running timing has end 0, which is below its start, so the current time stands in: start
    // 10.0 and now 12.5 give 2500.
    const double end = endSeconds_ < startSeconds_ ? counter() : endSeconds_;
    const double elapsed = (end - startSeconds_) * 1000;
    // A start later than the clock gives a negative span, which must become 0 before the cast to
    // unsigned.
    return elapsed > 0 ? static_cast<std::uint64_t>(elapsed) : 0;
}

std::string AKTiming::elapsedMillisecondsString() const { return std::to_string(elapsedMilliseconds()); }

void AKTiming::setValue(Value value, std::string_view key) {
    if (value.isNull()) return;
    if (!userData_) userData_.emplace();
    userData_->set(std::string(key), std::move(value));
}

Value AKTiming::valueForKey(std::string_view key) const {
    if (!userData_) return {};
    const Value* value = userData_->find(key);
    return value ? *value : Value();
}

void AKTiming::removeValueForKey(std::string_view key) {
    if (userData_) userData_->erase(key);
}

double AKTiming::counter() {
    // The main loop's clock: the same as the system's monotonic one, except
    // under a test that moves it by hand.
    return LoopClock::seconds();
}

std::string AKTiming::description() const {
    return format("AKTiming (%p): %s", static_cast<const void*>(this), dictionaryRepresentation().description().c_str());
}

} // namespace zd
