// Clock: the wall-clock time the application reads, which tests can set.
//
// Code that stamps or compares dates (cookies' expiry, cache ages, "posted 5
// minutes ago") asks Clock::now() rather than the system, so a test can fix
// the time or move it on. Run-loop timers use the monotonic clock and are
// not affected.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>

namespace zd {

class Clock {
public:
    static Date now();
    // Fixes now() at date; nullopt returns to the system clock.
    static void setFixedNow(std::optional<Date> date);
    // Moves a fixed clock on by seconds; no effect on the system clock.
    static void advance(double seconds);
};

} // namespace zd
