#include "platform/foundation/Timer.h"

#include "platform/foundation/detail/RunLoopImpl.h"

#include <mutex>

namespace zd {

namespace {
// A repeating timer needs some interval, or it would never let the loop rest.
constexpr double minimumRepeatInterval = 0.0001;
} // namespace

Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(repeats && !(interval >= minimumRepeatInterval) ? minimumRepeatInterval
                                                                : (interval > 0 ? interval : 0)),
      repeats_(repeats), callback_(std::move(callback)),
      fireDate_(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(interval_))) {}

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
        return onLoopClock_ ? fireDate_ - LoopClock::offset() : fireDate_;
    }
    return onLoopClock_ ? fireDate_ - LoopClock::offset() : fireDate_;
}

void Timer::setFireDate(std::chrono::steady_clock::time_point date) {
    std::shared_ptr<RunLoop::Impl> loop = loop_.lock();
    if (!loop) {
        fireDate_ = date;
        onLoopClock_ = false;
        return;
    }
    {
        std::lock_guard lock(loop->mutex);
        if (scheduled_) {
            Ref<Timer> timer = self<Timer>();
            loop->unschedule(*this);
            fireDate_ = date + loop->offset();
            onLoopClock_ = loop->followsLoopClock;
            sequence_ = loop->nextTimerSequence++;
            loop->timers.emplace(RunLoop::Impl::TimerKey{fireDate_, sequence_}, std::move(timer));
        } else {
            fireDate_ = date;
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
