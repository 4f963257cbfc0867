#include "platform/foundation/LoopClock.h"

#include <atomic>

namespace zd {

namespace {

using Ticks = std::chrono::steady_clock::rep;

// Ticks of a stopped clock since the steady epoch; -1 while it runs.
std::atomic<Ticks> stoppedAt{-1};
// What a running clock adds to the system's: how far it was moved while
// stopped, less the real time it stood still (below zero when it stood
// longer than it was moved).
std::atomic<Ticks> runningAhead{0};

Ticks systemTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace

LoopClock::time_point LoopClock::now() {
    auto ticks = stoppedAt.load();
    if (ticks < 0) ticks = systemTicks() + runningAhead.load();
    return time_point(std::chrono::steady_clock::duration(ticks));
}

double LoopClock::seconds() { return std::chrono::duration<double>(now().time_since_epoch()).count(); }

void LoopClock::setManual(bool manual) {
    if (manual == isManual()) return;
    if (manual) {
        stoppedAt = systemTicks() + runningAhead.load();
        return;
    }
    // On from where it stood: what was armed on the stopped clock is as far
    // off as it was, however long it stood.
    runningAhead = stoppedAt.load() - systemTicks();
    stoppedAt = -1;
}

// A running clock's offset is read, never measured: two readings of the
// system clock would put timers armed for one date a few ticks apart, out
// of the order they were armed in.
std::chrono::steady_clock::duration LoopClock::offset() {
    const Ticks stopped = stoppedAt.load();
    return std::chrono::steady_clock::duration(stopped < 0 ? runningAhead.load() : stopped - systemTicks());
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
