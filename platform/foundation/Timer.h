// Timer: a one-shot or repeating callback on a run loop.
//
// A timer fires on the thread of the loop it was added to, in the modes it
// was added for. Invalidating it (from that thread) stops any further
// firing; a one-shot timer invalidates itself after firing.
#pragma once

#include "platform/foundation/Object.h"

#include <chrono>
#include <functional>

namespace zd {

class Timer : public Object {
public:
    using Callback = std::function<void(Timer&)>;

    Timer(double interval, bool repeats, Callback callback);

    // Makes a timer and adds it to the current run loop in the default mode.
    static Ref<Timer> scheduled(double interval, bool repeats, Callback callback);

    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const;
    void invalidate();
    // Fires now, outside the schedule; a one-shot timer is then invalid.
    void fire();

    std::chrono::steady_clock::time_point fireDate() const;
    void setFireDate(std::chrono::steady_clock::time_point date);

private:
    double interval_;
    bool repeats_;
    Callback callback_;
    std::chrono::steady_clock::time_point fireDate_;
    bool valid_ = true;
};

} // namespace zd
