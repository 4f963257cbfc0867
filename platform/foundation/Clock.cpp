/*
 * Reads the system clock as seconds since the Unix epoch, unless a fixed time, guarded by a mutex,
 * is set.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace zd {

namespace {
std::mutex clockMutex;
std::optional<Date> fixedNow;
std::atomic<bool> clockFixed = false;
} // namespace

Date Clock::now() {
    // The atomic flag spares the usual case the lock; fixedNow is tested again because another
    // thread may just have cleared it.
    if (clockFixed.load()) {
        std::lock_guard lock(clockMutex);
        if (fixedNow) return *fixedNow;
    }
    using namespace std::chrono;
    return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

void Clock::setFixedNow(std::optional<Date> date) {
    std::lock_guard lock(clockMutex);
    fixedNow = date;
    clockFixed = date.has_value();
}

void Clock::advance(double seconds) {
    std::lock_guard lock(clockMutex);
    if (fixedNow) fixedNow->seconds += seconds;
}

} // namespace zd
