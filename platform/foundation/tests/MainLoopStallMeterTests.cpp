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
#include <functional>
#include <memory>
#include <optional>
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

// A helper thread that sees something begin while the loop stands still
// (a prompt shows) measures afresh from there: the stall under way counts
// from that moment on, and what stood still before it is left out.
TEST(MainLoopStallMeterTest, ARestartFromAnotherThreadJudgesOnlyWhatComesAfterIt) {
    test::MainLoopStallMeter meter;
    serve(0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::thread helper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        meter.restartFromAnyThread();
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    helper.join();
    serve(0.05);
    const double stall = meter.longestStall();
    EXPECT_GE(stall, 0.5) << "the stall after the restart counts";
    EXPECT_LT(stall, 0.95) << "the 0.4 s stall and the 0.2 s before the restart are left out";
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

// What held the main thread back while it slept `asleep` seconds, then
// worked `work` seconds of its own processor time, on the one processor it
// shares with busy competitors.
struct HeldBack {
    double stall = 0;       // as the meter read it
    double wall = 0;        // the sleep and the work's length on the clock
    double asleep = 0;      // the sleep's length on the clock, waking up included
    double work = 0;        // the main thread's processor time in it
    double competitors = 0; // the competitors' processor time in it
    // The processor time in it of the thread of the program that the case
    // is about, if any.
    std::optional<double> bystander;

    // What a machine of its own would have made of it.
    double own() const { return asleep + work; }
};

// Readers of processor time so far, in seconds, of the competitors on the
// main thread's processor and of a thread of the program that the case is
// about, and what becomes of the competitors as the main thread wakes.
struct Competition {
    std::function<double()> competitors;
    std::function<double()> bystander = nullptr;
    std::function<void()> awake = [] {};
};

// The main thread sleeps, then works without serving the loop, pinned with
// the busy competitors `start` starts on one processor.
HeldBack holdBack(double asleep, double work, const std::function<Competition(int processor)>& start) {
    const int processor = sched_getcpu();
    Pinned main(processor);
    EXPECT_TRUE(main.pinned()) << "the main thread could not be pinned to processor " << processor;
    test::MainLoopStallMeter meter;
    serve(0.02);
    const Competition competition = start(processor);
    meter.restart();
    const double wall = seconds(CLOCK_MONOTONIC), own = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double competitors = competition.competitors();
    const double bystander = competition.bystander ? competition.bystander() : 0;
    HeldBack held;
    if (asleep > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(asleep));
        competition.awake();
        held.asleep = seconds(CLOCK_MONOTONIC) - wall;
    }
    const double working = seconds(CLOCK_THREAD_CPUTIME_ID);
    while (seconds(CLOCK_THREAD_CPUTIME_ID) - working < work) {
    }
    held.stall = meter.longestStall();
    held.wall = seconds(CLOCK_MONOTONIC) - wall;
    held.work = seconds(CLOCK_THREAD_CPUTIME_ID) - own;
    held.competitors = competition.competitors() - competitors;
    if (competition.bystander) held.bystander = competition.bystander() - bystander;
    return held;
}

// Another program that spins on the processor, started and ended with it.
class SpinningProgram {
public:
    explicit SpinningProgram(int processor) {
        pid_ = fork();
        if (pid_ == 0) {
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
    }
    ~SpinningProgram() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SpinningProgram(const SpinningProgram&) = delete;
    SpinningProgram& operator=(const SpinningProgram&) = delete;

    bool started() const { return pid_ > 0; }

    // Its processor time, as the kernel counts it.
    double processorTime() const {
        long long cpu = 0;
        if (std::FILE* stats = std::fopen(("/proc/" + std::to_string(pid_) + "/schedstat").c_str(), "r")) {
            if (std::fscanf(stats, "%lld", &cpu) != 1) cpu = 0;
            std::fclose(stats);
        }
        return double(cpu) * 1e-9;
    }

private:
    pid_t pid_ = -1;
};

// Threads of this program that spin on one processor, each `busy` of
// every `period` seconds of the clock, until they stop.
class SpinningThreads {
public:
    SpinningThreads(int count, int processor, double busy = 1, double period = 1) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, processor, busy, period] {
                Pinned pinned(processor);
                ++running_;
                while (!stop_) {
                    const double from = seconds(CLOCK_MONOTONIC);
                    while (!stop_ && seconds(CLOCK_MONOTONIC) - from < busy) {
                    }
                    if (!stop_ && period > busy)
                        std::this_thread::sleep_for(std::chrono::duration<double>(period - busy));
                }
                spent_ += seconds(CLOCK_THREAD_CPUTIME_ID);
            });
        while (running_ < count) std::this_thread::yield();
    }
    ~SpinningThreads() { stop(); }
    SpinningThreads(const SpinningThreads&) = delete;
    SpinningThreads& operator=(const SpinningThreads&) = delete;

    void stop() {
        stop_ = true;
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
        stopped_ = true;
    }

    // Their processor time together, to now or to their stop.
    double processorTime() {
        if (stopped_) return spent_;
        double total = 0;
        for (std::thread& thread : threads_) {
            clockid_t clock;
            if (pthread_getcpuclockid(thread.native_handle(), &clock) == 0) total += seconds(clock);
        }
        return total;
    }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> running_ = 0;
    std::atomic<double> spent_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

// A processor of those allowed besides the one, or -1.
int anotherProcessor(const cpu_set_t& allowed, int processor) {
    for (int other = 0; other < CPU_SETSIZE; ++other)
        if (other != processor && CPU_ISSET(other, &allowed)) return other;
    return -1;
}

// The meter reads what a person would see: a program whose own threads
// starve its main thread stood still for the whole of it, however little
// of the processor the main thread had; a program whose main thread
// another program held back stood still only for its own work (and sleep),
// and so does one whose own threads meanwhile ran on other processors, or
// on the main thread's while it slept, where they took nothing from it.
TEST(MainLoopStallMeterTest, ReadsTheDelayTheProgramsOwnThreadsCauseAndLeavesOutTheDelayOthersCause) {
    constexpr double Work = 0.15;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);

    std::unique_ptr<SpinningThreads> threads;
    std::unique_ptr<SpinningProgram> other;
    auto startOtherProgram = [&](int processor) {
        other = std::make_unique<SpinningProgram>(processor);
        EXPECT_TRUE(other->started()) << "no other program started";
        return Competition{.competitors = [&] { return other->processorTime(); }};
    };
    // Another program on the main thread's processor, and a thread of this
    // program that spins `busy` of every `period` seconds on the processor
    // `where` picks.
    auto startOtherProgramAndThread = [&](std::function<int(int mainProcessor)> where, double busy, double period) {
        return [&, where, busy, period](int processor) {
            Competition competition = startOtherProgram(processor);
            threads = std::make_unique<SpinningThreads>(1, where(processor), busy, period);
            competition.bystander = [&] { return threads->processorTime(); };
            return competition;
        };
    };
    auto elsewhere = [&](int processor) { return anotherProcessor(allowed, processor); };
    auto there = [](int processor) { return processor; };

    struct Case {
        const char* heldBackBy;
        std::function<Competition(int processor)> start;
        bool stallCounts;
        double asleep = 0;
        bool needsAnotherProcessor = false;
    } cases[] = {
        {"three of the program's own threads",
         [&](int processor) {
             threads = std::make_unique<SpinningThreads>(3, processor);
             // The process's time less the main thread's is theirs.
             return Competition{
                 .competitors = [] { return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID); }};
         },
         true},
        {"another program", startOtherProgram, false},
        {"another program, while a thread of the program spins on another processor",
         startOtherProgramAndThread(elsewhere, /*busy=*/1, /*period=*/1), false, 0, true},
        {"another program, while a thread of the program runs now and then on another processor",
         startOtherProgramAndThread(elsewhere, /*busy=*/0.003, /*period=*/0.006), false, 0, true},
        {"another program, after a thread of the program spun on the main thread's processor while it slept",
         [&](int processor) {
             Competition competition = startOtherProgramAndThread(there, /*busy=*/1, /*period=*/1)(processor);
             competition.awake = [&] { threads->stop(); };
             return competition;
         },
         false, /*asleep=*/0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("held back by ") + c.heldBackBy);
        if (c.needsAnotherProcessor && CPU_COUNT(&allowed) < 2) {
            std::printf("Left out, for want of a second processor: held back by %s\n", c.heldBackBy);
            continue;
        }
        const HeldBack held = holdBack(c.asleep, Work, c.start);
        threads.reset();
        other.reset();
        // The competitors took their share, so the work took longer than itself.
        ASSERT_GT(held.competitors, held.work / 2);
        ASSERT_GT(held.wall - held.asleep, held.work * 1.4);
        // The thread of the program ran meanwhile: were its time counted, it
        // would account for as much of the main thread's wait. (How much it
        // gets on a busy machine is the machine's to say.)
        if (held.bystander) {
            ASSERT_GT(*held.bystander, 0) << "the thread of the program never ran";
        }
        // Halfway between what a machine of its own would have made of it
        // and its length on the clock.
        const double halfway = held.own() + (held.wall - held.own()) / 2;
        // Where the program's own threads held it back, at least half of
        // the delay they took: on a machine busy with other work as well,
        // the others' share of the delay is not the program's and is left
        // out, so the whole delay would ask too much.
        const double halfTheirs = held.own() + std::min(held.wall - held.own(), held.competitors) / 2;
        if (c.stallCounts)
            EXPECT_GT(held.stall, halfTheirs) << "read " << held.stall << " s of a stall of " << held.wall
                                              << " s in which the main thread ran " << held.work
                                              << " s and the program's threads " << held.competitors << " s";
        else
            EXPECT_LT(held.stall, halfway) << "read " << held.stall << " s of " << held.wall
                                           << " s in which the main thread slept " << held.asleep << " s and ran "
                                           << held.work << " s";
    }
}

} // namespace
