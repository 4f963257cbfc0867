// RunLoop: one event loop per thread.
//
// A run loop waits for timers, file-descriptor sources and performed
// functions, and runs each in the mode it was added for. Running in a mode
// serves only what was added for that mode (or for CommonModes, which covers
// the default and tracking modes): a synchronous request can run the loop in
// a private mode of its own without firing the screens' default-mode timers.
// Runs nest. Every thread gets its loop on first use of current(); the main
// thread is the process's first thread (the one that entered main()), and
// its loop is main(), reachable from any thread. The perform queue is a
// source in every mode, so a run always waits for performs from other
// threads rather than returning early for want of sources.
#pragma once

#include "platform/foundation/Object.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

class Timer;

inline constexpr std::string_view DefaultRunLoopMode = "default";
inline constexpr std::string_view TrackingRunLoopMode = "tracking";
// Not a mode to run in: adding for CommonModes adds for default and tracking.
inline constexpr std::string_view CommonModes = "common";

class RunLoop {
public:
    enum class RunResult { Finished, Stopped, TimedOut, HandledSource };
    // Failed is reported (with the events asked for) when the descriptor
    // has an error or hang-up, so its owner reads or writes and learns why.
    enum FdEvents : unsigned { Readable = 1, Writable = 2, Failed = 4 };
    using SourceId = std::uint64_t;

    static RunLoop& current();
    static RunLoop& main();

    // Thread-safe: queue fn to run on this loop's thread, in FIFO order, in
    // the given mode. Wakes the loop.
    void perform(std::function<void()> fn, std::string_view mode = CommonModes);

    void addTimer(const Ref<Timer>& timer, std::string_view mode = CommonModes);

    // Watches fd; the callback runs on the loop's thread with the ready
    // events. Adding, updating and removing are thread-safe; a source
    // removed by an earlier callback of the same pass is not called.
    SourceId addFdSource(int fd, unsigned events, std::function<void(unsigned)> callback,
                         std::string_view mode = CommonModes);
    void updateFdSource(SourceId id, unsigned events);
    void removeFdSource(SourceId id);

    // Runs the loop in mode until `seconds` have passed, stop() is called
    // or, when asked, one fd source or perform has been handled. Finished
    // means the mode can hold nothing (an empty name or CommonModes).
    // A stop() that arrives while no run is active ends the next run at
    // once, so stopping never races with a run about to begin.
    RunResult runMode(std::string_view mode, double seconds, bool returnAfterSourceHandled = false);
    // Runs in the default mode until stop().
    void run();
    // Thread-safe: makes the innermost run of this loop return.
    void stop();
    void wakeUp();

    // When the next timer in mode is due, on this loop's clock (the
    // LoopClock for the main loop); nullopt when none is scheduled.
    std::optional<std::chrono::steady_clock::time_point> nextTimerDate(std::string_view mode) const;

    // The mode of the innermost run; empty when the loop is not running.
    std::string_view currentMode() const;
    bool isCurrent() const;

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    friend class Timer;
    friend class Thread;
    struct Impl;

    explicit RunLoop(std::shared_ptr<Impl> impl);
    static std::shared_ptr<RunLoop> currentShared();

    std::shared_ptr<Impl> impl_;
};

// Main-thread hand-off.
bool isMainThread();
// Queues fn on the main run loop (FIFO across threads).
void performOnMainThread(std::function<void()> fn);
// Runs fn on the main thread and waits; runs at once when already there, so
// it cannot deadlock against work blocking the main thread's own loop. From
// another thread it waits until the main loop runs in a common mode, and
// rethrows what fn threw.
void performOnMainThreadAndWait(std::function<void()> fn);
// Runs fn at once on the main thread, else queues it there without waiting:
// the "wait only when already on the main thread" hand-off of callbacks.
void runOnMainThread(std::function<void()> fn);

} // namespace zd
