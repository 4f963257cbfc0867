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
// A stretch is the system's monotonic clock, less only the part of it the
// meter can tell came from elsewhere. The main thread may wait for a
// processor while it is ready to run (the kernel's run-queue delay of the
// thread): a delay the program's own other threads account for is the
// program's doing and counts; what goes beyond the processor time those
// threads used in the same stretch (the process's CPU clock less the main
// thread's) was taken by other programs, and is left out. So a main thread
// starved by the program's own busy threads reads the whole stall, and one
// held back by a machine busy with other work reads only its own work and
// waits, as it would on a machine of its own. The program's threads that ran
// on other processors meanwhile count against the delay too: where the
// meter cannot tell, it reads a stall. The clock alone is read where the
// kernel does not tell the delay. The timer follows the loop's clock, so a
// test that stops that clock (manual animations) sees it fire only as far
// as it advances the clock: measure with the clock running.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace zd::test {

class MainLoopStallMeter {
public:
    // interval: how often the timer fires, the measure's grain (seconds).
    // Made on the main thread, whose delay it reads.
    explicit MainLoopStallMeter(double interval = 0.01)
        : marks_(std::make_shared<Marks>(
              "/proc/self/task/" + std::to_string(static_cast<long long>(gettid())) + "/schedstat")) {
        restart();
        timer_ = make<Timer>(interval, true, [marks = marks_](Timer&) { marks->fired(); });
        RunLoop::main().addTimer(timer_, CommonModes);
    }
    ~MainLoopStallMeter() { timer_->invalidate(); }
    MainLoopStallMeter(const MainLoopStallMeter&) = delete;
    MainLoopStallMeter& operator=(const MainLoopStallMeter&) = delete;

    // The longest time, in seconds, the loop went without serving the
    // meter's timer since it started, the stretch up to now included.
    double longestStall() const {
        const Clock::duration sinceLast = Marks::stretch(marks_->last, marks_->read());
        return std::chrono::duration<double>(std::max(marks_->longest, sinceLast)).count();
    }

    // Measures afresh from now (after a start-up the test does not judge).
    void restart() {
        marks_->last = marks_->read();
        marks_->longest = Clock::duration::zero();
    }

private:
    using Clock = std::chrono::steady_clock;

    // Shared with the timer's callback, which the loop may hold a moment
    // longer than the meter.
    struct Marks {
        // What the clocks read at one moment.
        struct Reading {
            Clock::time_point wall;
            std::chrono::nanoseconds mainCPU{}, mainWaited{}, processCPU{};
        };

        explicit Marks(std::string mainStats) : mainStats(std::move(mainStats)) {}

        Reading read() const {
            Reading now{.wall = Clock::now()};
            long long cpu = 0, waited = 0;
            if (std::FILE* stats = std::fopen(mainStats.c_str(), "r")) {
                if (std::fscanf(stats, "%lld %lld", &cpu, &waited) != 2) cpu = waited = 0;
                std::fclose(stats);
            }
            now.mainCPU = std::chrono::nanoseconds(cpu);
            now.mainWaited = std::chrono::nanoseconds(waited);
            if (timespec process{}; clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process) == 0)
                now.processCPU = std::chrono::seconds(process.tv_sec) + std::chrono::nanoseconds(process.tv_nsec);
            return now;
        }

        // The stretch from one reading to a later one, less the main
        // thread's delay that the program's other threads do not account for.
        static Clock::duration stretch(const Reading& from, const Reading& to) {
            const auto waited = to.mainWaited - from.mainWaited;
            const auto others = (to.processCPU - from.processCPU) - (to.mainCPU - from.mainCPU);
            const auto fromElsewhere = std::max(std::chrono::nanoseconds::zero(), waited - others);
            return std::max(Clock::duration::zero(), (to.wall - from.wall) - fromElsewhere);
        }

        void fired() {
            const Reading now = read();
            longest = std::max(longest, stretch(last, now));
            last = now;
        }

        std::string mainStats;
        Reading last;
        Clock::duration longest{};
    };

    std::shared_ptr<Marks> marks_;
    Ref<Timer> timer_;
};

} // namespace zd::test
