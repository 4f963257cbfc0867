#include "platform/ui/detail/GLibPump.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <glib.h>

namespace zd::detail {

namespace {

// Often enough that page input and replies feel immediate, rarely enough
// to cost nothing measurable while a page sits still.
constexpr double kPumpInterval = 0.01;
// A bound on one pass, so a busy context cannot starve the run loop.
constexpr int kMaxDispatchesPerPass = 64;

int holds = 0;
Ref<Timer> pumpTimer;

} // namespace

GLibPump::Hold::Hold() {
    if (holds++ > 0) return;
    pumpTimer = make<Timer>(kPumpInterval, true, [](Timer&) { GLibPump::dispatchPending(); });
    RunLoop::main().addTimer(pumpTimer, CommonModes);
}

GLibPump::Hold::~Hold() {
    if (--holds > 0) return;
    if (pumpTimer) pumpTimer->invalidate();
    pumpTimer.reset();
}

void GLibPump::dispatchPending() {
    for (int i = 0; i < kMaxDispatchesPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

bool GLibPump::waitFor(bool (*done)(void*), void* context, double seconds) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done(context)) {
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) return false;
        // A timeout source wakes the blocking iteration at the deadline.
        guint wake = g_timeout_add(static_cast<guint>(left / 1000 + 1), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        if (GSource* source = g_main_context_find_source_by_id(nullptr, wake)) g_source_destroy(source);
    }
    return true;
}

} // namespace zd::detail
