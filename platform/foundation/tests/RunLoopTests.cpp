#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using namespace zd;

namespace {

// Runs the current loop in mode until done() or a generous limit passes.
bool runUntil(const std::function<bool()>& done, std::string_view mode = DefaultRunLoopMode, double limit = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        RunLoop::current().runMode(mode, 0.01);
    }
    return true;
}

// Leaves the main loop with nothing queued for the next test.
void drainMainLoop() {
    RunLoop::main().runMode(DefaultRunLoopMode, 0);
    RunLoop::main().runMode(TrackingRunLoopMode, 0);
}

} // namespace

TEST(RunLoop, MainLoopIsTheProcessFirstThreads) {
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    EXPECT_TRUE(RunLoop::main().isCurrent());

    std::atomic<bool> workerIsMain = true;
    RunLoop* workerLoop = nullptr;
    std::thread([&] {
        workerIsMain = isMainThread();
        workerLoop = &RunLoop::current();
        EXPECT_FALSE(RunLoop::main().isCurrent());
    }).join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_NE(workerLoop, &RunLoop::main());
}

// Thread ids are asked once per thread; a forked child is another process
// whose one thread is its main thread, whichever thread forked it.
TEST(RunLoop, AForkedChildKnowsItsOwnMainThread) {
    ASSERT_TRUE(isMainThread());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread([&] {
        ASSERT_FALSE(isMainThread()); // known to this thread from now on
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char answer = isMainThread() ? 'y' : 'n';
            [[maybe_unused]] ssize_t written = ::write(fds[1], &answer, 1);
            ::_exit(0);
        }
        char answer = 0;
        EXPECT_EQ(::read(fds[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'y');
        EXPECT_FALSE(isMainThread()) << "the parent's thread is still a worker";
    }).join();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_TRUE(isMainThread());
}

// Performs and stops made by the loop's own callbacks write nothing to wake
// it: the loop must still serve them at once rather than wait out its run.
TEST(RunLoop, PerformsAndStopsFromItsOwnCallbacksAreServedWithoutWaiting) {
    RunLoop& loop = RunLoop::current();
    std::vector<std::string> trace;
    loop.perform([&] {
        trace.push_back("first");
        loop.perform([&] {
            trace.push_back("second");
            loop.stop();
        });
    });
    // A loop that slept through them would end its run timed out.
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 30), RunLoop::RunResult::Stopped);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));

    // From an fd source's callback too, which runs between two waits.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    bool performed = false;
    RunLoop::SourceId id = loop.addFdSource(fds[0], RunLoop::Readable, [&](unsigned) {
        char byte;
        [[maybe_unused]] ssize_t got = ::read(fds[0], &byte, 1);
        loop.perform([&] {
            performed = true;
            loop.stop();
        });
    });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 30), RunLoop::RunResult::Stopped);
    EXPECT_TRUE(performed);
    loop.removeFdSource(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(RunLoop, TimersFireInOrderOfFireDate) {
    std::vector<int> order;
    auto now = std::chrono::steady_clock::now();
    std::vector<Ref<Timer>> timers;
    // Added out of order; 2 to 21 share a date and keep the order they were
    // added in (many, so that a date moved by a few ticks shows).
    std::vector<std::pair<int, int>> dates{{22, 40}};
    for (int id = 2; id <= 21; ++id) dates.emplace_back(id, 20);
    dates.emplace_back(1, 5);
    for (auto [id, ms] : dates) {
        auto timer = make<Timer>(1, false, [&order, id = id](Timer&) { order.push_back(id); });
        timer->setFireDate(now + std::chrono::milliseconds(ms));
        RunLoop::current().addTimer(timer);
        timers.push_back(timer);
    }
    ASSERT_TRUE(runUntil([&] { return order.size() == dates.size(); }));
    std::vector<int> expected(dates.size());
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(order, expected);
    for (const auto& timer : timers) EXPECT_FALSE(timer->isValid()) << "one-shot timers invalidate after firing";
}

TEST(RunLoop, RepeatingTimerFiresUntilInvalidatedFromItsCallback) {
    int fired = 0;
    auto timer = Timer::scheduled(0.001, true, [&](Timer& t) {
        if (++fired == 3) t.invalidate();
    });
    ASSERT_TRUE(runUntil([&] { return !timer->isValid(); }));
    RunLoop::current().runMode(DefaultRunLoopMode, 0.02);
    EXPECT_EQ(fired, 3);
}

TEST(RunLoop, ARepeatingTimerIsNotFiredAgainWhileItsCallbackRunsANestedLoop) {
    // A callback that runs the loop in its own mode (waiting for something)
    // must not be entered again by its own timer meanwhile.
    int depth = 0, deepest = 0, fired = 0;
    auto timer = Timer::scheduled(0.005, true, [&](Timer&) {
        ++fired;
        deepest = std::max(deepest, ++depth);
        if (fired == 1) RunLoop::current().runMode(DefaultRunLoopMode, 0.05);
        --depth;
    });
    ASSERT_TRUE(runUntil([&] { return fired >= 3; }));
    timer->invalidate();
    EXPECT_EQ(deepest, 1);
}

TEST(RunLoop, LateRepeatingTimerSkipsMissedFiresInsteadOfBursting) {
    int fired = 0;
    auto timer = Timer::scheduled(0.01, true, [&](Timer&) { ++fired; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // ten periods missed
    RunLoop::current().runMode(DefaultRunLoopMode, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_GT(timer->fireDate(), std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    timer->invalidate();
}

// Any interval is taken, and none fires a timer before its time: beyond the
// clock's reach (or no number at all) it waits forever, at or below zero it
// is the soonest. The main loop follows the loop clock, whose offset from
// the system's shifts every date; a stopped clock moved far on makes that
// offset large, and "never" must stay never through it.
TEST(RunLoop, ATimerOfAnyIntervalFiresNoEarlierThanItAndOutOfReachNever) {
    using Clock = std::chrono::steady_clock;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto never = Clock::time_point::max();
    enum When { Soonest, Later, Never };
    struct Case {
        double interval;
        bool repeats;
        When when;
        double taken; // the interval the timer reports
    };
    const Case cases[] = {
        {inf, false, Never, inf},
        {inf, true, Never, inf},
        {nan, false, Never, inf},
        {nan, true, Never, inf},
        {1e300, false, Never, 1e300},
        {std::numeric_limits<double>::max(), true, Never, std::numeric_limits<double>::max()},
        {1e10, false, Never, 1e10},
        {1e10, true, Never, 1e10},
        {Timer::foreverSeconds, false, Never, Timer::foreverSeconds},
        {1e8, false, Later, 1e8},
        {1e8, true, Later, 1e8},
        {0, false, Soonest, 0},
        {-1, false, Soonest, 0},
        {-inf, false, Soonest, 0},
        {0, true, Soonest, 0.0001},
        {-1e300, true, Soonest, 0.0001},
        {-inf, true, Soonest, 0.0001},
    };
    for (bool clockMovedOn : {false, true}) {
        if (clockMovedOn) {
            LoopClock::setManual(true);
            LoopClock::advance(1e8);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.interval) + (c.repeats ? " repeating" : " once") +
                         (clockMovedOn ? ", the loop clock moved on" : ""));
            int fired = 0;
            const auto before = Clock::now();
            auto timer = Timer::scheduled(c.interval, c.repeats, [&](Timer&) { ++fired; });
            const auto date = timer->fireDate();
            const auto after = Clock::now();
            if (std::isinf(c.taken)) EXPECT_TRUE(std::isinf(timer->interval()) && timer->interval() > 0);
            else EXPECT_EQ(timer->interval(), c.taken);
            switch (c.when) {
            case Never: EXPECT_EQ(date, never); break;
            case Later:
                EXPECT_GE(date, before + std::chrono::seconds(100'000'000));
                EXPECT_LE(date, after + std::chrono::seconds(100'000'000));
                break;
            case Soonest: EXPECT_LE(date, after + std::chrono::milliseconds(1)); break;
            }
            // A stopped clock reaches a repeating timer's 0.1 ms only when moved.
            if (clockMovedOn && c.repeats) LoopClock::advance(0.001);
            RunLoop::main().runMode(DefaultRunLoopMode, 0);
            if (c.when == Soonest) {
                if (!c.repeats) EXPECT_EQ(fired, 1);
                else EXPECT_TRUE(runUntil([&] { return fired > 0; }));
            } else {
                EXPECT_EQ(fired, 0);
            }
            // Moved to the end of time by hand, a timer stays there too.
            timer->setFireDate(never);
            EXPECT_EQ(timer->fireDate(), never);
            RunLoop::main().runMode(DefaultRunLoopMode, 0);
            if (c.when != Soonest) {
                EXPECT_EQ(fired, 0);
            }
            // Brought forward by hand, a repeating one fires, and its next
            // date is its interval on: never again for one out of reach.
            if (c.repeats && c.when == Never) {
                timer->setFireDate(Clock::now());
                RunLoop::main().runMode(DefaultRunLoopMode, 0);
                EXPECT_EQ(fired, 1);
                EXPECT_EQ(timer->fireDate(), never);
                EXPECT_TRUE(timer->isValid());
            }
            timer->invalidate();
        }
        // A stopped clock moved on a long way passes none of them either.
        if (clockMovedOn) {
            int fired = 0;
            auto timer = Timer::scheduled(1e10, false, [&](Timer&) { ++fired; });
            LoopClock::advance(Timer::foreverSeconds);
            RunLoop::main().runMode(DefaultRunLoopMode, 0);
            EXPECT_EQ(fired, 0);
            EXPECT_TRUE(timer->isValid());
            timer->invalidate();
        }
    }
    LoopClock::setManual(false);
    drainMainLoop();
}

// On a stopped clock a timer is due its interval after it was made (or
// dated by hand), on that clock: a machine slow to get from there to
// adding it to the loop, here a third of a second late, brings it no
// closer, as a loaded machine would between a test's steps.
TEST(RunLoop, OnAStoppedClockATimerAddedLateIsStillDueItsIntervalAfterItWasMade) {
    for (const bool datedByHand : {false, true}) {
        SCOPED_TRACE(datedByHand ? "dated by hand" : "made");
        LoopClock::setManual(true);
        int fired = 0;
        auto timer = make<Timer>(datedByHand ? 5.0 : 1.0, false, [&](Timer&) { ++fired; });
        if (datedByHand) timer->setFireDate(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunLoop::main().addTimer(timer, DefaultRunLoopMode);
        LoopClock::advance(0.9);
        RunLoop::main().runMode(DefaultRunLoopMode, 0);
        EXPECT_EQ(fired, 0) << "due early";
        LoopClock::advance(0.1);
        RunLoop::main().runMode(DefaultRunLoopMode, 0);
        EXPECT_EQ(fired, 1);
        timer->invalidate();
        LoopClock::setManual(false);
    }
    drainMainLoop();
}

TEST(RunLoop, PrivateModeRunServesOnlyItsOwnItems) {
    const std::string_view privateMode = "TestPrivateMode";
    bool defaultTimerFired = false, commonTimerFired = false, privateTimerFired = false;
    bool defaultPerformRan = false, privatePerformRan = false;
    auto defaultTimer = make<Timer>(0, false, [&](Timer&) { defaultTimerFired = true; });
    auto commonTimer = make<Timer>(0, false, [&](Timer&) { commonTimerFired = true; });
    auto privateTimer = make<Timer>(0, false, [&](Timer&) { privateTimerFired = true; });
    RunLoop& loop = RunLoop::current();
    loop.addTimer(defaultTimer, DefaultRunLoopMode);
    loop.addTimer(commonTimer, CommonModes);
    loop.addTimer(privateTimer, privateMode);
    loop.perform([&] { defaultPerformRan = true; });
    loop.perform([&] { privatePerformRan = true; }, privateMode);

    std::string_view modeSeen;
    loop.perform([&] { modeSeen = loop.currentMode(); }, privateMode);
    EXPECT_EQ(loop.runMode(privateMode, 0.05), RunLoop::RunResult::TimedOut);
    EXPECT_TRUE(privateTimerFired);
    EXPECT_TRUE(privatePerformRan);
    EXPECT_EQ(modeSeen, privateMode);
    EXPECT_FALSE(defaultTimerFired);
    EXPECT_FALSE(commonTimerFired);
    EXPECT_FALSE(defaultPerformRan);

    // Tracking is one of the common modes, default is not.
    loop.runMode(TrackingRunLoopMode, 0);
    EXPECT_TRUE(commonTimerFired);
    EXPECT_TRUE(defaultPerformRan);
    EXPECT_FALSE(defaultTimerFired);

    loop.runMode(DefaultRunLoopMode, 0);
    EXPECT_TRUE(defaultTimerFired);
    EXPECT_TRUE(loop.currentMode().empty());
}

TEST(RunLoop, NestedRunsServeTheirModeAndStopOnlyTheInnermost) {
    RunLoop& loop = RunLoop::current();
    std::vector<std::string> trace;
    loop.perform([&] {
        trace.push_back("outer");
        loop.perform([&] {
            trace.push_back("inner");
            loop.stop();
        }, "Nested");
        EXPECT_EQ(loop.runMode("Nested", 5), RunLoop::RunResult::Stopped);
        EXPECT_EQ(loop.currentMode(), DefaultRunLoopMode);
        trace.push_back("back");
    });
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 0.05), RunLoop::RunResult::TimedOut);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner", "back"}));
}

TEST(RunLoop, StopFromAnotherThreadEndsTheRunAndAnEarlyStopIsNotLost) {
    RunLoop& loop = RunLoop::current();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.stop();
    });
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 30), RunLoop::RunResult::Stopped);
    stopper.join();

    loop.stop();
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 30), RunLoop::RunResult::Stopped);
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 0), RunLoop::RunResult::TimedOut) << "a stop ends one run only";
}

TEST(RunLoop, ReturnAfterSourceHandledReturnsAfterOnePerform) {
    RunLoop& loop = RunLoop::current();
    int ran = 0;
    loop.perform([&] { ++ran; });
    loop.perform([&] { ++ran; });
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 5, true), RunLoop::RunResult::HandledSource);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(loop.runMode(DefaultRunLoopMode, 5, true), RunLoop::RunResult::HandledSource);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(loop.runMode(CommonModes, 5), RunLoop::RunResult::Finished);
}

TEST(RunLoop, FdSourcesReportReadinessInTheirMode) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    RunLoop& loop = RunLoop::current();
    std::string received;
    unsigned lastEvents = 0;
    RunLoop::SourceId id = loop.addFdSource(fds[0], RunLoop::Readable, [&](unsigned events) {
        lastEvents = events;
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }, "SocketMode");

    ASSERT_EQ(write(fds[1], "hi", 2), 2);
    loop.runMode(DefaultRunLoopMode, 0.02);
    EXPECT_TRUE(received.empty()) << "served only in its own mode";
    EXPECT_EQ(loop.runMode("SocketMode", 5, true), RunLoop::RunResult::HandledSource);
    EXPECT_EQ(received, "hi");
    EXPECT_EQ(lastEvents, unsigned(RunLoop::Readable));

    close(fds[1]);
    EXPECT_EQ(loop.runMode("SocketMode", 5, true), RunLoop::RunResult::HandledSource);
    EXPECT_TRUE(lastEvents & RunLoop::Failed) << "a hang-up is reported";
    EXPECT_TRUE(lastEvents & RunLoop::Readable);

    loop.removeFdSource(id);
    lastEvents = 0;
    loop.runMode("SocketMode", 0.02);
    EXPECT_EQ(lastEvents, 0u);
    close(fds[0]);
}

TEST(RunLoop, FdSourceMayRemoveItselfFromItsCallback) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    RunLoop& loop = RunLoop::current();
    int calls = 0;
    RunLoop::SourceId id = 0;
    auto owned = std::make_shared<int>(7); // captured, so a freed callback would show under ASan
    id = loop.addFdSource(fds[0], RunLoop::Readable, [&, owned](unsigned) {
        loop.removeFdSource(id);
        ++calls;
        EXPECT_EQ(*owned, 7);
    });
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.runMode(DefaultRunLoopMode, 0.05);
    loop.runMode(DefaultRunLoopMode, 0.02);
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoop, MainPerformsKeepFifoOrderPerThreadAcrossManyThreads) {
    constexpr int threads = 8, perThread = 500;
    std::vector<int> lastSeen(threads, -1);
    std::atomic<int> total = 0;
    bool ordered = true;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                performOnMainThread([&, t, i] {
                    EXPECT_TRUE(isMainThread());
                    if (lastSeen[t] != i - 1) ordered = false;
                    lastSeen[t] = i;
                    ++total;
                });
            }
        });
    }
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(runUntil([&] { return total == threads * perThread; }));
    EXPECT_TRUE(ordered);

    // From one thread, the whole sequence arrives in order.
    std::vector<int> seen;
    std::thread([&] {
        for (int i = 0; i < 100; ++i) performOnMainThread([&seen, i] { seen.push_back(i); });
    }).join();
    ASSERT_TRUE(runUntil([&] { return seen.size() == 100; }));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[size_t(i)], i);
}

TEST(RunLoop, WaitingPerformOnMainRunsAtOnceOnMainAndWaitsFromWorkers) {
    // On main, inside a private-mode run that blocks the default mode: no deadlock.
    bool ranInline = false;
    RunLoop::main().perform([&] { performOnMainThreadAndWait([&] { ranInline = true; }); }, "Sync");
    RunLoop::main().runMode("Sync", 0.05);
    EXPECT_TRUE(ranInline);

    std::atomic<bool> workerDone = false;
    int value = 0;
    std::thread worker([&] {
        performOnMainThreadAndWait([&] {
            EXPECT_TRUE(isMainThread());
            value = 42;
        });
        EXPECT_EQ(value, 42) << "returns only after the main thread ran it";
        EXPECT_THROW(performOnMainThreadAndWait([] { throw std::runtime_error("boom"); }), std::runtime_error);
        workerDone = true;
    });
    EXPECT_TRUE(runUntil([&] { return workerDone.load(); }));
    worker.join();
    drainMainLoop();
}

TEST(RunLoop, RunOnMainThreadRunsInlineOnMainAndQueuesFromWorkers) {
    std::vector<std::string> order;
    runOnMainThread([&] { order.push_back("inline"); });
    EXPECT_EQ(order, std::vector<std::string>{"inline"});
    std::thread([&] { runOnMainThread([&] { order.push_back("queued"); }); }).join();
    EXPECT_EQ(order.size(), 1u) << "a worker does not wait for it";
    ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order.back(), "queued");
}

TEST(Thread, RunsItsLoopUntilStoppedEvenWhenWorkStopsTheLoop) {
    auto thread = make<Thread>("zd-test-worker");
    thread->start();
    std::atomic<int> ran = 0;
    std::mutex mutex;
    std::string nameSeen;
    thread->runLoop().perform([&] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(mutex);
        nameSeen = name;
        EXPECT_FALSE(isMainThread());
        RunLoop::current().stop(); // as a finished request does
        ++ran;
    });
    thread->runLoop().perform([&] { ++ran; });
    ASSERT_TRUE(runUntil([&] { return ran == 2; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(nameSeen, "zd-test-worker");
    }

    // A repeating timer on the thread, invalidated from the main thread.
    std::atomic<int> ticks = 0;
    auto timer = make<Timer>(0.001, true, [&](Timer&) { ++ticks; });
    thread->runLoop().addTimer(timer);
    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());

    thread->stop();
    thread->join();
    thread.reset();
}

TEST(Thread, StopRightAfterStartIsNotLost) {
    for (int i = 0; i < 20; ++i) {
        Thread thread("zd-quick");
        thread.start();
        thread.stop();
        thread.join();
    }
}
