#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/detail/RunLoopImpl.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zd {

using Clock = std::chrono::steady_clock;

namespace {

// The thread's id and the process's are each a system call, and a loop asks
// on every timer, source and run; so they are asked once. A forked child
// has new ones (its one thread a copy of the forking thread): the handler
// makes it ask again.
thread_local constinit pid_t cachedThreadId = 0;
std::atomic<pid_t> cachedProcessId{0};

void forgetIds() {
    cachedThreadId = 0;
    cachedProcessId.store(0, std::memory_order_relaxed);
}

pid_t currentThreadId() {
    if (cachedThreadId == 0) {
        static const bool forgetsInForkedChild = [] { return ::pthread_atfork(nullptr, nullptr, &forgetIds) == 0; }();
        pid_t id = gettid();
        // Without the handler a forked child could read its parent's ids.
        if (!forgetsInForkedChild) return id;
        cachedThreadId = id;
    }
    return cachedThreadId;
}

pid_t processId() {
    pid_t id = cachedProcessId.load(std::memory_order_relaxed);
    if (id == 0) {
        currentThreadId(); // registers the fork handler first
        id = getpid();
        cachedProcessId.store(id, std::memory_order_relaxed);
    }
    return id;
}

bool modeMatches(std::string_view itemMode, std::string_view runMode) {
    if (itemMode == runMode) return true;
    return itemMode == CommonModes && (runMode == DefaultRunLoopMode || runMode == TrackingRunLoopMode);
}

// Longer runs are "until stopped"; this keeps the deadline arithmetic from
// overflowing.
constexpr double foreverSeconds = 1e9;

Clock::time_point deadlineAfter(double seconds) {
    Clock::time_point now = Clock::now();
    if (!(seconds > 0)) return now;
    if (seconds >= foreverSeconds) return Clock::time_point::max();
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

RunLoop::Impl::Impl(pid_t owner, bool followsLoopClock) : ownerThread(owner), followsLoopClock(followsLoopClock) {
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) throw std::runtime_error(format("eventfd: %s", std::strerror(errno)));
}

RunLoop::Impl::~Impl() { ::close(wakeFd); }

void RunLoop::Impl::wake() const {
    std::uint64_t one = 1;
    // A full counter already means "awake"; nothing else can fail here.
    [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void RunLoop::Impl::drainWake() const {
    std::uint64_t count;
    [[maybe_unused]] ssize_t got = ::read(wakeFd, &count, sizeof count);
}

bool RunLoop::Impl::onOwnerThread() const { return currentThreadId() == ownerThread; }

bool RunLoop::Impl::hasPerformIn(std::string_view mode) const {
    for (const Perform& p : performs)
        if (modeMatches(p.mode, mode)) return true;
    return false;
}

bool RunLoop::Impl::fireDueTimers(std::string_view mode, std::atomic<bool>& stop) {
    // Only timers due when the pass began fire in it, so a zero-interval
    // timer that re-arms itself cannot starve the rest of the loop.
    const Clock::time_point now = timerNow();
    bool fired = false;
    while (!stop.load()) {
        Ref<Timer> timer;
        {
            std::lock_guard lock(mutex);
            auto it = firstTimerIn(mode);
            if (it == timers.end() || it->first.date > now) break;
            timer = it->second;
            timers.erase(it);
            if (timer->repeats_) {
                if (timer->interval_ >= Timer::foreverSeconds) {
                    timer->fireDate_ = Clock::time_point::max();
                } else {
                    auto interval = std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(timer->interval_));
                    auto missed = (now - timer->fireDate_) / interval;
                    timer->fireDate_ = shiftedDate(timer->fireDate_, interval * (missed + 1));
                }
                timer->sequence_ = nextTimerSequence++;
                timers.emplace(TimerKey{timer->fireDate_, timer->sequence_}, timer);
            } else {
                timer->scheduled_ = false;
                timer->loop_.reset();
            }
        }
        if (!timer->isValid() || (timer->repeats_ && timer->firing_)) continue;
        fired = true;
        if (timer->callback_) {
            struct Firing {
                Timer& timer;
                bool was;
                ~Firing() { timer.firing_ = was; }
            } firing{*timer, std::exchange(timer->firing_, true)};
            timer->callback_(*timer);
        }
        if (!timer->repeats_) {
            // Unless its callback scheduled it again, a one-shot timer is done.
            std::lock_guard lock(mutex);
            if (!timer->scheduled_) timer->valid_ = false;
        }
    }
    return fired;
}

int RunLoop::Impl::handlePerforms(std::string_view mode, bool justOne, std::atomic<bool>& stop) {
    // Performs queued while this pass runs wait for the next one, so a
    // perform that queues another cannot keep the loop from its fds.
    size_t budget;
    {
        std::lock_guard lock(mutex);
        budget = performs.size();
    }
    int handled = 0;
    while (budget > 0 && !stop.load()) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex);
            auto it = performs.begin();
            size_t examined = 0;
            for (; it != performs.end() && examined < budget; ++it, ++examined)
                if (modeMatches(it->mode, mode)) break;
            if (it == performs.end() || examined == budget) break;
            fn = std::move(it->fn);
            performs.erase(it);
            budget = budget - examined - 1;
        }
        fn();
        ++handled;
        if (justOne) break;
    }
    return handled;
}

int RunLoop::Impl::pollAndDispatch(std::string_view mode, Clock::time_point deadline, bool justOne) {
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    Clock::time_point wakeAt = deadline;
    {
        std::lock_guard lock(mutex);
        fds.push_back({wakeFd, POLLIN, 0});
        for (const auto& [id, source] : sources) {
            if (!modeMatches(source.mode, mode)) continue;
            short wanted = 0;
            if (source.events & Readable) wanted |= POLLIN;
            if (source.events & Writable) wanted |= POLLOUT;
            fds.push_back({source.fd, wanted, 0});
            ids.push_back(id);
        }
        if (hasPerformIn(mode)) wakeAt = Clock::now();
        auto next = firstTimerIn(mode);
        if (next != timers.end()) {
            // A stopped clock does not move while the loop waits: only a
            // timer already due wakes it.
            Clock::time_point due = next->first.date;
            if (followsLoopClock && LoopClock::isManual()) due = due <= LoopClock::now() ? Clock::now() : wakeAt;
            else due = shiftedDate(due, -offset());
            if (due < wakeAt) wakeAt = due;
        }
    }

    timespec timeout{};
    timespec* timeoutArg = nullptr;
    if (wakeAt != Clock::time_point::max()) {
        auto wait = std::max(Clock::duration::zero(), wakeAt - Clock::now());
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeoutArg = &timeout;
    }
    int ready = ::ppoll(fds.data(), fds.size(), timeoutArg, nullptr);
    if (ready < 0) {
        if (errno != EINTR) zlog("Run loop poll failed: %s", std::strerror(errno));
        return 0;
    }
    if (ready == 0) return 0;
    if (fds[0].revents) drainWake();

    int handled = 0;
    for (size_t i = 1; i < fds.size(); ++i) {
        short revents = fds[i].revents;
        if (!revents) continue;
        std::shared_ptr<std::function<void(unsigned)>> callback;
        unsigned events = 0;
        {
            std::lock_guard lock(mutex);
            // An earlier callback of this pass may have removed or changed it.
            auto it = sources.find(ids[i - 1]);
            if (it == sources.end() || it->second.fd != fds[i].fd) continue;
            if (revents & POLLNVAL) {
                zlog("Run loop: fd %d was closed while watched; source removed", fds[i].fd);
                callback = std::move(it->second.callback); // released once unlocked
                sources.erase(it);
                continue;
            }
            callback = it->second.callback;
            if (revents & POLLIN) events |= Readable;
            if (revents & POLLOUT) events |= Writable;
            if (revents & (POLLERR | POLLHUP)) events |= Failed | (it->second.events & (Readable | Writable));
        }
        (*callback)(events);
        ++handled;
        if (justOne) break;
    }
    return handled;
}

RunLoop::RunLoop(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

RunLoop::~RunLoop() {
    // What the loop held is released after unlocking: destroying a callback
    // may run code that calls back into the loop.
    std::map<Impl::TimerKey, Ref<Timer>> timers;
    std::deque<Impl::Perform> performs;
    std::map<SourceId, Impl::Source> sources;
    std::lock_guard lock(impl_->mutex);
    timers.swap(impl_->timers);
    performs.swap(impl_->performs);
    sources.swap(impl_->sources);
    for (auto& [key, timer] : timers) {
        timer->scheduled_ = false;
        timer->loop_.reset();
    }
}

std::shared_ptr<RunLoop> RunLoop::currentShared() {
    thread_local std::shared_ptr<RunLoop> loop;
    if (!loop) {
        if (isMainThread()) {
            // Share the one main loop, which may have been made from elsewhere.
            RunLoop& mainLoop = main();
            loop = std::shared_ptr<RunLoop>(std::shared_ptr<RunLoop>{}, &mainLoop);
        } else {
            loop = std::shared_ptr<RunLoop>(new RunLoop(std::make_shared<Impl>(currentThreadId(), false)));
        }
    }
    return loop;
}

RunLoop& RunLoop::current() { return *currentShared(); }

RunLoop& RunLoop::main() {
    // Never destroyed: timers and performs may still reference it while the
    // process exits.
    static RunLoop* mainLoop = new RunLoop(std::make_shared<Impl>(processId(), true));
    return *mainLoop;
}

bool RunLoop::isCurrent() const { return impl_->onOwnerThread(); }

void RunLoop::perform(std::function<void()> fn, std::string_view mode) {
    if (!fn) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->performs.push_back({std::move(fn), std::string(mode)});
    }
    // The loop's own thread is in one of its callbacks or not running it;
    // either way the loop looks at its performs before it waits again.
    if (!impl_->onOwnerThread()) impl_->wake();
}

void RunLoop::addTimer(const Ref<Timer>& timer, std::string_view mode) {
    if (!timer || !timer->isValid()) return;
    std::lock_guard lock(impl_->mutex);
    if (auto owner = timer->loop_.lock(); owner && owner != impl_)
        throw std::logic_error("A timer can be scheduled on one run loop only");
    auto addMode = [&](std::string_view m) {
        for (const std::string& existing : timer->modes_)
            if (existing == m) return;
        timer->modes_.emplace_back(m);
    };
    if (mode == CommonModes) {
        addMode(DefaultRunLoopMode);
        addMode(TrackingRunLoopMode);
    } else {
        addMode(mode);
    }
    if (!timer->scheduled_) {
        if (!timer->onLoopClock_) {
            timer->fireDate_ = shiftedDate(timer->fireDate_, impl_->followsLoopClock ? timer->loopOffset_
                                                                                     : Clock::duration::zero());
            timer->onLoopClock_ = impl_->followsLoopClock;
        }
        timer->loop_ = impl_;
        timer->scheduled_ = true;
        timer->sequence_ = impl_->nextTimerSequence++;
        impl_->timers.emplace(Impl::TimerKey{timer->fireDate_, timer->sequence_}, timer);
    }
    if (!impl_->onOwnerThread()) impl_->wake();
}

RunLoop::SourceId RunLoop::addFdSource(int fd, unsigned events, std::function<void(unsigned)> callback,
                                       std::string_view mode) {
    ZD_ASSERT(fd >= 0 && callback, "an fd source needs a descriptor and a callback");
    std::lock_guard lock(impl_->mutex);
    SourceId id = impl_->nextSourceId++;
    impl_->sources.emplace(
        id, Impl::Source{fd, events, std::make_shared<std::function<void(unsigned)>>(std::move(callback)),
                         std::string(mode)});
    if (!impl_->onOwnerThread()) impl_->wake();
    return id;
}

void RunLoop::updateFdSource(SourceId id, unsigned events) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->sources.find(id); it != impl_->sources.end()) it->second.events = events;
    if (!impl_->onOwnerThread()) impl_->wake();
}

void RunLoop::removeFdSource(SourceId id) {
    std::shared_ptr<std::function<void(unsigned)>> callback; // released after the lock
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->sources.find(id); it != impl_->sources.end()) {
        callback = std::move(it->second.callback);
        impl_->sources.erase(it);
    }
}

RunLoop::RunResult RunLoop::runMode(std::string_view mode, double seconds, bool returnAfterSourceHandled) {
    ZD_ASSERT(impl_->onOwnerThread(), "a run loop runs only on its own thread");
    if (mode.empty() || mode == CommonModes) return RunResult::Finished;

    Impl& impl = *impl_;
    const Clock::time_point deadline = deadlineAfter(seconds);
    impl.modeStack.emplace_back(mode);
    struct PopMode {
        std::vector<std::string>& stack;
        ~PopMode() { stack.pop_back(); }
    } popMode{impl.modeStack};
    // Keep the loop alive even if a callback drops the last other reference.
    std::shared_ptr<Impl> keepAlive = impl_;

    auto stopped = [&] { return impl.stopRequested.exchange(false); };
    for (;;) {
        if (stopped()) return RunResult::Stopped;
        impl.fireDueTimers(mode, impl.stopRequested);
        if (stopped()) return RunResult::Stopped;
        int handled = impl.handlePerforms(mode, returnAfterSourceHandled, impl.stopRequested);
        if (stopped()) return RunResult::Stopped;
        if (handled > 0 && returnAfterSourceHandled) return RunResult::HandledSource;
        handled = impl.pollAndDispatch(mode, deadline, returnAfterSourceHandled);
        if (stopped()) return RunResult::Stopped;
        if (handled > 0 && returnAfterSourceHandled) return RunResult::HandledSource;
        if (Clock::now() >= deadline) return RunResult::TimedOut;
    }
}

void RunLoop::run() {
    while (runMode(DefaultRunLoopMode, foreverSeconds) == RunResult::TimedOut) {
    }
}

void RunLoop::stop() {
    impl_->stopRequested = true;
    // A run checks for a stop after every callback, so only another
    // thread has to wake it.
    if (!impl_->onOwnerThread()) impl_->wake();
}

void RunLoop::wakeUp() { impl_->wake(); }

std::optional<Clock::time_point> RunLoop::nextTimerDate(std::string_view mode) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->firstTimerIn(mode);
    if (it == impl_->timers.end()) return std::nullopt;
    return it->first.date;
}

std::string_view RunLoop::currentMode() const {
    if (!impl_->onOwnerThread() || impl_->modeStack.empty()) return {};
    return impl_->modeStack.back();
}

bool isMainThread() { return currentThreadId() == processId(); }

void performOnMainThread(std::function<void()> fn) { RunLoop::main().perform(std::move(fn)); }

void runOnMainThread(std::function<void()> fn) {
    if (isMainThread()) {
        if (fn) fn();
        return;
    }
    performOnMainThread(std::move(fn));
}

void performOnMainThreadAndWait(std::function<void()> fn) {
    if (!fn) return;
    if (isMainThread()) {
        fn();
        return;
    }
    std::packaged_task<void()> task(std::move(fn));
    std::future<void> done = task.get_future();
    RunLoop::main().perform([&task] { task(); });
    done.get(); // rethrows what fn threw
}

} // namespace zd
