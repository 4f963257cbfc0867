/*
 * Queues one-shot timers on the current run loop and keeps a per-thread table from target to
 * timer, so that a later cancel can find them. The table holds the timers weakly, and an entry
 * goes when its call runs or is cancelled.
 */
#include "platform/foundation/DelayedPerform.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <iterator>
#include <map>

namespace zd {

namespace {

// The calls still waiting on this thread, by target.
std::multimap<const void*, Weak<Timer>>& pending() {
    thread_local std::multimap<const void*, Weak<Timer>> calls;
    return calls;
}

void forget(const void* target, const Timer* timer) {
    auto [first, last] = pending().equal_range(target);
    for (auto it = first; it != last;) {
        Ref<Timer> held = it->second.lock();
        it = !held || held.get() == timer ? pending().erase(it) : std::next(it);
    }
}

} // namespace

void performAfterDelay(const void* target, double delay, std::function<void()> fn) {
    if (!fn) return;
    auto timer = make<Timer>(delay, false, [target, fn = std::move(fn)](Timer& self) {
        // Leaves the table before fn runs, so fn may queue or cancel for the same target without
        // meeting this timer.
        forget(target, &self);
        fn();
    });
    pending().emplace(target, timer);
    RunLoop::current().addTimer(timer, DefaultRunLoopMode);
}

void cancelPreviousPerformRequestsWithTarget(const void* target) {
    auto [first, last] = pending().equal_range(target);
    // Copied and erased first, so code reached through invalidate() can change the table without
    // disturbing the loop.
    std::multimap<const void*, Weak<Timer>> cancelled;
    for (auto it = first; it != last; ++it) cancelled.insert(*it);
    pending().erase(first, last);
    for (auto& [key, timer] : cancelled)
        if (Ref<Timer> held = timer.lock()) held->invalidate();
}

} // namespace zd
