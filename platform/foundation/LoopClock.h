// LoopClock: the monotonic time the main run loop's timers and the
// animations follow.
//
// It reads the system's monotonic clock until a test stops it; from then on
// only advance() moves it, so a test decides when a 1 s timer or a 0.3 s
// animation is due. Restarted, it runs on from where it stood, never back:
// what was armed or stamped on the stopped clock stays as far off as it
// was. Only the main thread's loop follows a stopped clock: other threads'
// loops (the network's) keep real time.
#pragma once

#include <chrono>

namespace zd {

class LoopClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    static time_point now();
    // now() in seconds, for arithmetic.
    static double seconds();
    // Stops the clock where it stands (true) or lets it run on from there.
    static void setManual(bool manual);
    static bool isManual();
    // Moves a stopped clock on; no effect on the system's.
    static void advance(double seconds);
    // Moves a stopped clock to date when that is later than now.
    static void advanceTo(time_point date);
    // How far this clock is ahead of the system's monotonic clock now.
    static std::chrono::steady_clock::duration offset();

    static std::chrono::steady_clock::duration toDuration(double seconds) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
};

} // namespace zd
