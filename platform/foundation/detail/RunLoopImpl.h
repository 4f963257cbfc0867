// The state of one run loop, shared with the timers scheduled on it.
//
// Timers reach their loop through a weak link to this state, so a timer that
// outlives its thread's loop finds nothing to unschedule. One mutex guards
// everything but the stop flag and the owner thread's stack of modes; no
// callback ever runs while it is held.
#pragma once

#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zd {

// A date moved by a loop clock's offset. The clock's last date is a timer
// that never fires and stays the last; others stop at the clock's ends
// rather than wrap round to a date long past, which would fire at once.
inline std::chrono::steady_clock::time_point shiftedDate(std::chrono::steady_clock::time_point date,
                                                         std::chrono::steady_clock::duration by) {
    using Date = std::chrono::steady_clock::time_point;
    if (date == Date::max() || (by.count() > 0 && date > Date::max() - by)) return Date::max();
    if (by.count() < 0 && date < Date::min() - by) return Date::min();
    return date + by;
}

// The date seconds after from: the clock's last date (never) from
// Timer::foreverSeconds up and for NaN, from itself for no time or less.
inline std::chrono::steady_clock::time_point dateAfter(std::chrono::steady_clock::time_point from, double seconds) {
    if (!(seconds < Timer::foreverSeconds)) return std::chrono::steady_clock::time_point::max();
    if (!(seconds > 0)) return from;
    return shiftedDate(from, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds)));
}

struct RunLoop::Impl {
    struct Perform {
        std::function<void()> fn;
        std::string mode;
    };
    struct TimerKey {
        std::chrono::steady_clock::time_point date;
        std::uint64_t sequence;
        friend bool operator<(const TimerKey& a, const TimerKey& b) {
            return a.date != b.date ? a.date < b.date : a.sequence < b.sequence;
        }
    };
    struct Source {
        int fd;
        unsigned events;
        std::shared_ptr<std::function<void(unsigned)>> callback;
        std::string mode;
    };

    Impl(pid_t owner, bool followsLoopClock);
    ~Impl();

    void wake() const;
    void drainWake() const;
    bool onOwnerThread() const;

    // Timers' dates are on this loop's clock: the LoopClock for the main
    // loop, the system's monotonic clock for the others. offset() turns a
    // system date into one on this loop's clock.
    std::chrono::steady_clock::time_point timerNow() const {
        return followsLoopClock ? LoopClock::now() : std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::duration offset() const {
        return followsLoopClock ? LoopClock::offset() : std::chrono::steady_clock::duration{};
    }

    // Under mutex: the first timer in mode, or end().
    std::map<TimerKey, Ref<Timer>>::iterator firstTimerIn(std::string_view mode) {
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            for (const std::string& m : it->second->modes_)
                if (m == mode) return it;
        }
        return timers.end();
    }
    bool hasPerformIn(std::string_view mode) const;

    void unschedule(Timer& timer) {
        timers.erase(TimerKey{timer.fireDate_, timer.sequence_});
    }

    bool fireDueTimers(std::string_view mode, std::atomic<bool>& stop);
    int handlePerforms(std::string_view mode, bool justOne, std::atomic<bool>& stop);
    int pollAndDispatch(std::string_view mode, std::chrono::steady_clock::time_point deadline, bool justOne);

    const pid_t ownerThread;
    const bool followsLoopClock;
    int wakeFd = -1;
    std::atomic<bool> stopRequested = false;
    std::vector<std::string> modeStack; // owner thread only

    std::mutex mutex;
    std::deque<Perform> performs;
    std::map<TimerKey, Ref<Timer>> timers;
    std::uint64_t nextTimerSequence = 0;
    std::map<SourceId, Source> sources;
    SourceId nextSourceId = 1;
};

} // namespace zd
