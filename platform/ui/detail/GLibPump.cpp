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

} // namespace zd::detail
