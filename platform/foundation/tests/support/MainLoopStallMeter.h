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
// Times are the system's monotonic clock. The timer follows the loop's
// clock, so a test that stops that clock (manual animations) sees it fire
// only as far as it advances the clock: measure with the clock running.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace zd::test {

class MainLoopStallMeter {
public:
    // interval: how often the timer fires, the measure's grain (seconds).
    explicit MainLoopStallMeter(double interval = 0.01) : marks_(std::make_shared<Marks>()) {
        restart();
        timer_ = make<Timer>(interval, true, [marks = marks_](Timer&) { marks->fired(Clock::now()); });
        RunLoop::main().addTimer(timer_, CommonModes);
    }
    ~MainLoopStallMeter() { timer_->invalidate(); }
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;
    MainLoopStallMeter& operator=(const MainLoopStallMeter&) = delete;

    // The longest time, in seconds, the loop went without serving the
    // meter's timer since it started, the stretch up to now included.
    double longestStall() const {
        const Clock::duration now = Clock::now() - marks_->last;
        return std::chrono::duration<double>(std::max(marks_->longest, now)).count();
    }

    // Measures afresh from now (after a start-up the test does not judge).
    void restart() {
        marks_->last = Clock::now();
        marks_->longest = Clock::duration::zero();
    }

private:
    using Clock = std::chrono::steady_clock;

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
