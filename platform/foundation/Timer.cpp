#include "platform/foundation/Timer.h"

#include "platform/foundation/detail/RunLoopImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace zd {

namespace {

// A repeating timer needs some interval, or it would never let the loop rest.
constexpr double minimumRepeatInterval = 0.0001;

// NaN is no length: it is never reached. Zero or less is the soonest.
double usableInterval(double interval, bool repeats) {
    if (std::isnan(interval)) return std::numeric_limits<double>::infinity();
    if (repeats) return std::max(interval, minimumRepeatInterval);
    return std::max(interval, 0.0);
}

} // namespace

Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(usableInterval(interval, repeats)), repeats_(repeats), callback_(std::move(callback)),
      fireDate_(dateAfter(std::chrono::steady_clock::now(), interval_)), loopOffset_(LoopClock::offset()) {}

Ref<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    auto timer = make<Timer>(interval, repeats, std::move(callback));
    RunLoop::current().addTimer(timer, DefaultRunLoopMode);
    return timer;
}

bool Timer::isValid() const { return valid_.load(); }

void Timer::invalidate() {
    valid_ = false;
    std::shared_ptr<RunLoop::Impl> loop = loop_.lock();
    if (!loop) return;
    // The loop may hold the last reference; let it go only after unlocking.
    Ref<Timer> keepAlive;
    {
        std::lock_guard lock(loop->mutex);
        if (!scheduled_) return;
        keepAlive = self<Timer>();
        loop->unschedule(*this);
        scheduled_ = false;
        loop_.reset();
    }
}

void Timer::fire() {
    if (!isValid()) return;
    Ref<Timer> keepAlive = self<Timer>();
    if (callback_) callback_(*this);
    if (!repeats_) invalidate();
}

std::chrono::steady_clock::time_point Timer::fireDate() const {
    if (std::shared_ptr<RunLoop::Impl> loop = loop_.lock()) {
        std::lock_guard lock(loop->mutex);
        return onLoopClock_ ? shiftedDate(fireDate_, -LoopClock::offset()) : fireDate_;
    }
    return onLoopClock_ ? shiftedDate(fireDate_, -LoopClock::offset()) : fireDate_;
}

void Timer::setFireDate(std::chrono::steady_clock::time_point date) {
    std::shared_ptr<RunLoop::Impl> loop = loop_.lock();
    if (!loop) {
        fireDate_ = date;
        loopOffset_ = LoopClock::offset();
        onLoopClock_ = false;
        return;
    }
    {
        std::lock_guard lock(loop->mutex);
        if (scheduled_) {
            Ref<Timer> timer = self<Timer>();
            loop->unschedule(*this);
            fireDate_ = shiftedDate(date, loop->offset());
            onLoopClock_ = loop->followsLoopClock;
            sequence_ = loop->nextTimerSequence++;
            loop->timers.emplace(RunLoop::Impl::TimerKey{fireDate_, sequence_}, std::move(timer));
        } else {
            fireDate_ = date;
            loopOffset_ = LoopClock::offset();
            onLoopClock_ = false;
        }
    }
    // As when a timer is added: the loop's own thread is not waiting, and
    // looks at its timers again before it does. A network transfer moves
    // its deadlines several times a request, and a wake-up each time is a
    // write, a read and an extra turn of the loop.
    if (!loop->onOwnerThread()) loop->wake();
}

} // namespace zd
