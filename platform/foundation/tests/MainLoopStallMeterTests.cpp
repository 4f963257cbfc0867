// The stall meter that other tests hold the main loop to: a stretch the
// loop stood still is found whether or not the loop was served again
// before the reading, and is kept through the firings after it; a main
// thread held back by the program's own threads reads the stall, one held
// back by another program reads only its own work.
#include "platform/foundation/tests/support/MainLoopStallMeter.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace zd;

namespace {

void serve(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) RunLoop::main().runMode(DefaultRunLoopMode, 0.01);
}

TEST(MainLoopStallMeterTest, FindsTheLongestStretchTheLoopStoodStill) {
    test::MainLoopStallMeter meter;
    serve(0.05);
    meter.restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(meter.longestStall(), 0.3) << "a stall still under way counts";
    serve(0.1);
    EXPECT_GE(meter.longestStall(), 0.3) << "a stall is kept once the loop runs again";
}

double seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The calling thread on the one processor, or back on those it had.
class Pinned {
public:
    explicit Pinned(int processor) {
        pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~Pinned() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
    bool pinned() const { return pinned_; }

private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// What held the main thread back while it worked `work` seconds of its own
// processor time on the one processor it shares with busy competitors.
struct HeldBack {
    double stall = 0;       // as the meter read it
    double wall = 0;        // the work's length on the clock
    double own = 0;         // the main thread's processor time in it
    double competitors = 0; // the competitors' processor time in it
};

// The main thread works without serving the loop, pinned with the busy
// competitors `start` starts (and returns a reader of their processor time
// for) on one processor.
template <typename Start>
HeldBack holdBack(double work, Start start) {
    const int processor = sched_getcpu();
    Pinned main(processor);
    EXPECT_TRUE(main.pinned()) << "the main thread could not be pinned to processor " << processor;
    test::MainLoopStallMeter meter;
    serve(0.02);
    auto competitorTime = start(processor);
    meter.restart();
    const double wall = seconds(CLOCK_MONOTONIC), own = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double competitors = competitorTime();
    while (seconds(CLOCK_THREAD_CPUTIME_ID) - own < work) {
    }
    HeldBack held;
    held.stall = meter.longestStall();
    held.wall = seconds(CLOCK_MONOTONIC) - wall;
    held.own = seconds(CLOCK_THREAD_CPUTIME_ID) - own;
    held.competitors = competitorTime() - competitors;
    return held;
}

// The meter reads what a person would see: a program whose own threads
// starve its main thread stood still for the whole of it, however little
// of the processor the main thread had; a program whose main thread
// another program held back stood still only for its own work.
TEST(MainLoopStallMeterTest, ReadsTheDelayTheProgramsOwnThreadsCauseAndLeavesOutTheDelayOthersCause) {
    constexpr double Work = 0.15;
    constexpr int BusyThreads = 3;

    // Threads of this program, spinning on the main thread's processor.
    std::atomic<bool> stop = false;
    std::atomic<int> running = 0;
    std::vector<std::thread> threads;
    const HeldBack byOwnThreads = holdBack(Work, [&](int processor) {
        for (int i = 0; i < BusyThreads; ++i)
            threads.emplace_back([&, processor] {
                Pinned pinned(processor);
                ++running;
                while (!stop) {
                }
            });
        while (running < BusyThreads) std::this_thread::yield();
        // The process's time less the main thread's is theirs.
        return [] { return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID); };
    });
    stop = true;
    for (std::thread& thread : threads) thread.join();

    // Another program, spinning on the main thread's processor.
    pid_t other = -1;
    const HeldBack byAnotherProgram = holdBack(Work, [&](int processor) {
        other = fork();
        if (other == 0) {
            // A program of its own: the child of a program under the
            // sanitizers runs nothing of this one's after the fork.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            sched_setaffinity(0, sizeof one, &one);
            execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Its processor time, as the kernel counts it.
        return [other] {
            long long cpu = 0;
            if (std::FILE* stats = std::fopen(("/proc/" + std::to_string(other) + "/schedstat").c_str(), "r")) {
                if (std::fscanf(stats, "%lld", &cpu) != 1) cpu = 0;
                std::fclose(stats);
            }
            return double(cpu) * 1e-9;
        };
    });
    ASSERT_GT(other, 0) << "no other program started";
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);

    struct Case {
        const char* heldBackBy;
        HeldBack held;
        bool stallCounts;
    } cases[] = {{"the program's own threads", byOwnThreads, true}, {"another program", byAnotherProgram, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("held back by ") + c.heldBackBy);
        // The competitors took their share, so the work took longer than itself.
        ASSERT_GT(c.held.competitors, c.held.own / 2);
        ASSERT_GT(c.held.wall, c.held.own * 1.4);
        // Halfway between its own work and the work's length on the clock.
        const double halfway = c.held.own + (c.held.wall - c.held.own) / 2;
        if (c.stallCounts)
            EXPECT_GT(c.held.stall, halfway) << "read " << c.held.stall << " s of a stall of " << c.held.wall
                                             << " s in which the main thread ran " << c.held.own << " s";
        else
            EXPECT_LT(c.held.stall, halfway) << "read " << c.held.stall << " s of " << c.held.wall
                                             << " s in which the main thread ran " << c.held.own << " s";
    }
}

} // namespace
