// CaseWatch: what one case of a screen table measures while it lives.
//
// The main loop's longest stall (MainLoopStallMeter), and how far the
// process's peak resident memory grew past what was resident when the watch
// began (the kernel's high-water mark, which the watch resets as it starts,
// so that a peak between two readings counts too). Beside them a watchdog on
// a thread of its own ends the case through CaseReport::giveUp when the loop
// stands still for freezeSeconds or memory grows past ceilingBytes: neither
// would end by waiting, and a case must end to name itself.
//
//   CaseWatch watch({.freezeSeconds = 10, .ceilingBytes = 4e9});
//   ... open the screen, serve the loop ...
//   EXPECT_LT(watch.longestStall(), 0.5);
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/tests/support/MainLoopStallMeter.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace zd {
class Timer;
}

namespace zd::test {

class CaseWatch {
public:
    struct Limits {
        double freezeSeconds;
        double ceilingBytes;
    };

    explicit CaseWatch(Limits limits);
    ~CaseWatch();
    CaseWatch(const CaseWatch&) = delete;
    CaseWatch& operator=(const CaseWatch&) = delete;

    double longestStall() const { return meter_.longestStall(); }
    double peakGrowth() const;

private:
    using Clock = std::chrono::steady_clock;

    void beat();
    void watch();

    Limits limits_;
    MainLoopStallMeter meter_;
    double baseline_;
    std::atomic<Clock::rep> lastBeat_{0};
    std::atomic<bool> stopping_{false};
    Ref<Timer> heartbeat_;
    std::thread watchdog_;
};

// AddressSanitizer's shadow memory and quarantine hold more of everything.
bool underAddressSanitizer();

// "12.5 MB".
std::string megabytes(double bytes);

} // namespace zd::test
