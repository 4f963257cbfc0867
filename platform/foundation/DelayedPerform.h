// Delayed calls on the current run loop that their target can cancel.
//
// A screen that wants "do this in half a second unless something newer
// comes along" queues the call for itself and, when the newer thing comes,
// cancels what it queued before. The calls are one-shot timers in the
// default mode, so they follow the main loop's clock like every other timer.
#pragma once

#include <functional>

namespace zd {

// Calls fn after delay seconds on the current thread's run loop, unless
// cancelled for target first. target only keys the cancelling; it is never
// dereferenced.
void performAfterDelay(const void* target, double delay, std::function<void()> fn);
// Drops every call queued for target on the current thread that has not run.
void cancelPreviousPerformRequestsWithTarget(const void* target);

} // namespace zd
