// NKIdleClock: the monotonic time a request's idle time-out is measured on.
//
// It reads the system's monotonic clock until a test holds it; a held clock
// moves only by advance(), so a test decides when a send that went
// unanswered has been idle past its time-out, and a slow machine never
// times out a send the test lets run. Thread-safe: requests read it on
// their own threads.
#pragma once

#include <chrono>

namespace zd {

class NKIdleClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    static time_point now();
    // Holds the clock where it stands (true) or lets it run on from there.
    static void setHeld(bool held);
    // Moves a held clock on; no effect on a running one.
    static void advance(double seconds);
};

} // namespace zd
