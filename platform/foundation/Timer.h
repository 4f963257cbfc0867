// Timer: a one-shot or repeating callback on a run loop.
//
// A timer fires on the thread of the loop it was added to, in the modes it
// was added for; while scheduled, that loop keeps it alive. Invalidating it
// stops any further firing; a one-shot timer invalidates itself after its
// callback. A timer belongs to at most one loop. A repeating timer that
// falls behind skips the fire dates it missed instead of firing in a burst,
// and is never fired again inside a run its own callback started.
//
// Any interval is taken, and a timer never fires before it has passed:
// zero, a negative interval and minus infinity are the soonest (a one-shot
// timer fires at its loop's next pass, a repeating one every 0.1 ms, as
// the platform does for intervals of zero or less); from foreverSeconds up,
// plus infinity and NaN (no length at all) a timer, one-shot or repeating,
// never fires: its fire date is the clock's last, which no shift moves.
#pragma once

#include "platform/foundation/Object.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zd {

class Timer : public Object {
public:
    using Callback = std::function<void(Timer&)>;
    // Some 31 years: a timer of this interval or longer never fires (the
    // clock's ticks would not reach that far from every date).
    static constexpr double foreverSeconds = 1e9;

    Timer(double interval, bool repeats, Callback callback);

    // Makes a timer and adds it to the current run loop in the default mode.
    static Ref<Timer> scheduled(double interval, bool repeats, Callback callback);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const;
    void invalidate();
    // Fires now, outside the schedule; a one-shot timer is then invalid.
    void fire();

    // Dates on the system's monotonic clock; on the main loop they are kept
    // as the same distance from the LoopClock's now, stopped or running. A
    // date is taken against the loop's clock when it is given (the timer
    // made, or dated by hand), not when the timer is added: on a stopped
    // clock, a machine slow to get from the one to the other brings no
    // timer forward.
    std::chrono::steady_clock::time_point fireDate() const;
    void setFireDate(std::chrono::steady_clock::time_point date);

private:
    friend class RunLoop;
    friend struct RunLoop::Impl;

    double interval_;
    bool repeats_;
    Callback callback_;
    // The fields below are guarded by the owning loop's lock once scheduled.
    std::chrono::steady_clock::time_point fireDate_;
    // LoopClock::offset() when fireDate_ was given, for the main loop.
    std::chrono::steady_clock::duration loopOffset_;
    std::atomic<bool> valid_ = true;
    std::weak_ptr<RunLoop::Impl> loop_;
    std::uint64_t sequence_ = 0;
    bool scheduled_ = false;
    // fireDate_ is on the main loop's clock rather than the system's.
    bool onLoopClock_ = false;
    // Its loop is running its callback (owner thread only): a nested run of
    // that loop skips it rather than enter the callback again.
    bool firing_ = false;
    std::vector<std::string> modes_;
};

} // namespace zd
