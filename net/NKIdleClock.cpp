#include "net/NKIdleClock.h"

#include <atomic>

namespace zd {

namespace {

using Ticks = std::chrono::steady_clock::rep;

// Ticks of a held clock since the steady epoch; -1 while it runs.
std::atomic<Ticks> heldAt{-1};
// What a running clock adds to the system's: how far it was moved while
// held, less the time it was held.
std::atomic<Ticks> ahead{0};

Ticks systemTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace

NKIdleClock::time_point NKIdleClock::now() {
    Ticks ticks = heldAt.load();
    if (ticks < 0) ticks = systemTicks() + ahead.load();
    return time_point(std::chrono::steady_clock::duration(ticks));
}

void NKIdleClock::setHeld(bool held) {
    if (held == (heldAt.load() >= 0)) return;
    if (held) {
        heldAt = systemTicks() + ahead.load();
        return;
    }
    ahead = heldAt.load() - systemTicks();
    heldAt = -1;
}

void NKIdleClock::advance(double seconds) {
    if (heldAt.load() < 0 || !(seconds > 0)) return;
    heldAt += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)).count();
}

} // namespace zd
