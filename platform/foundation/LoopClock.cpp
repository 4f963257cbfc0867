#include "platform/foundation/LoopClock.h"

#include <atomic>

namespace zd {

namespace {

// Ticks of a stopped clock since the steady epoch; -1 while it runs.
std::atomic<std::chrono::steady_clock::rep> stoppedAt{-1};

} // namespace

LoopClock::time_point LoopClock::now() {
    auto ticks = stoppedAt.load();
    if (ticks < 0) return std::chrono::steady_clock::now();
    return time_point(std::chrono::steady_clock::duration(ticks));
}

double LoopClock::seconds() { return std::chrono::duration<double>(now().time_since_epoch()).count(); }

void LoopClock::setManual(bool manual) {
    if (manual == isManual()) return;
    stoppedAt = manual ? std::chrono::steady_clock::now().time_since_epoch().count() : -1;
}

bool LoopClock::isManual() { return stoppedAt.load() >= 0; }

void LoopClock::advance(double seconds) {
    if (!isManual() || !(seconds > 0)) return;
    stoppedAt += toDuration(seconds).count();
}

void LoopClock::advanceTo(time_point date) {
    auto ticks = date.time_since_epoch().count();
    auto current = stoppedAt.load();
    while (current >= 0 && ticks > current && !stoppedAt.compare_exchange_weak(current, ticks)) {
    }
}

} // namespace zd
