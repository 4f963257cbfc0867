// How long the main run loop went unserved while a test ran it: the
// freeze a person sees as a window that neither draws nor answers.
//
// While the meter lives, a repeating timer on the main run loop (in the
// common modes, so a run in the tracking mode counts too) notes each time
// it fires. The longest stretch between two firings, or from the meter's
// start or its last firing to the moment it is read, is the longest time
// the loop stood still. The test serves the loop as it always does (the
// driver's runUntil) and reads longestStall() at the end:
//
//   MainLoopStallMeter meter;
//   webView->loadRequest(busyPage);
//   ASSERT_TRUE(driver.runUntil([&] { return answered; }));
//   EXPECT_LT(meter.longestStall(), 0.5);
//
// Times are the system's monotonic clock, less the time the main thread
// spent ready to run but waiting for a processor (the kernel's run-queue
// delay of the thread): on a machine busy with other work the loop stands
// still only as long as the program's own work or waits hold it, which is
// what a person would see on a machine of its own. The timer follows the
// loop's clock, so a test that stops that clock (manual animations) sees it
// fire only as far as it advances the clock: measure with the clock running.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace zd::test {

class MainLoopStallMeter {
public:
    // interval: how often the timer fires, the measure's grain (seconds).
    explicit MainLoopStallMeter(double interval = 0.01) : marks_(std::make_shared<Marks>()) {
        restart();
        timer_ = make<Timer>(interval, true, [marks = marks_](Timer&) { marks->fired(now()); });
        RunLoop::main().addTimer(timer_, CommonModes);
    }
    ~MainLoopStallMeter() { timer_->invalidate(); }
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;
    MainLoopStallMeter& operator=(const MainLoopStallMeter&) = delete;

    // The longest time, in seconds, the loop went without serving the
    // meter's timer since it started, the stretch up to now included.
    double longestStall() const {
        const Clock::duration sinceLast = now() - marks_->last;
        return std::chrono::duration<double>(std::max(marks_->longest, sinceLast)).count();
    }

    // Measures afresh from now (after a start-up the test does not judge).
    void restart() {
        marks_->last = now();
        marks_->longest = Clock::duration::zero();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The monotonic clock less the calling (main) thread's run-queue delay
    // so far; the clock alone where the kernel does not tell the delay.
    static Clock::time_point now() {
        long long cpu = 0, waited = 0;
        if (std::FILE* stats = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(stats, "%lld %lld", &cpu, &waited) != 2) waited = 0;
            std::fclose(stats);
        }
        return Clock::now() - std::chrono::nanoseconds(waited);
    }

    // Shared with the timer's callback, which the loop may hold a moment
    // longer than the meter.
    struct Marks {
        Clock::time_point last;
        Clock::duration longest{};
        void fired(Clock::time_point now) {
            longest = std::max(longest, now - last);
            last = now;
        }
    };

    std::shared_ptr<Marks> marks_;
    Ref<Timer> timer_;
};

} // namespace zd::test
