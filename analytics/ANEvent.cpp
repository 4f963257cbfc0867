/*
 * Stores custom variables by slot number and builds events. Slots count from 1 while the array
 * counts from 0, so inRange guards each conversion: slot 5 is slots_[4], and slots 0 and 6 are
 * refused.
 */
#include "analytics/ANEvent.h"

namespace zd {

namespace {
bool inRange(int index) { return index >= 1 && index <= kANMaxCustomVariables; }
} // namespace

bool ANCustomVariableBuffer::addCustomVariable(ANCustomVariable variable) {
    if (!inRange(variable.index)) return false;
    slots_[variable.index - 1] = std::move(variable);
    return true;
}

// Null means an index out of range or an empty slot. The pointer refers into the buffer, so it
// must not outlive the buffer.
const ANCustomVariable* ANCustomVariableBuffer::customVariableAt(int index) const {
    if (!inRange(index) || !slots_[index - 1]) return nullptr;
    return &*slots_[index - 1];
}

// An index out of range counts as not available, so callers may pass a stored index unchecked.
bool ANCustomVariableBuffer::isSlotAvailable(int index) const { return inRange(index) && !slots_[index - 1]; }

bool ANCustomVariableBuffer::hasCustomVariables() const {
    for (const auto& slot : slots_)
        if (slot) return true;
    return false;
}

// The six -1 arguments leave the session fields unset, so isSessionInitialized() is false until
// the store fills them.
ANEvent::ANEvent(std::string category, std::string action, std::optional<std::string> label, std::int32_t value)
    : ANEvent(-1, -1, -1, -1, -1, -1, std::move(category), std::move(action), std::move(label), value) {}

ANEvent::ANEvent(std::int64_t eventID, std::int32_t randomVal, std::int32_t timestampFirst,
                 std::int32_t timestampPrevious, std::int32_t timestampCurrent, std::int32_t visits,
                 std::string category, std::string action, std::optional<std::string> label, std::int32_t value)
    : eventID(eventID), randomVal(randomVal), timestampFirst(timestampFirst), timestampPrevious(timestampPrevious),
      timestampCurrent(timestampCurrent), visits(visits), category(std::move(category)), action(std::move(action)),
      label(std::move(label)), value(value) {}

} // namespace zd
