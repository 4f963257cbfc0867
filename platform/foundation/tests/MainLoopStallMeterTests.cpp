// The stall meter that other tests hold the main loop to: a stretch the
// loop stood still is found whether or not the loop was served again
// before the reading, and is kept through the firings after it.
#include "platform/foundation/tests/support/MainLoopStallMeter.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zd;

namespace {

void serve(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) RunLoop::main().runMode(DefaultRunLoopMode, 0.01);
}

TEST(MainLoopStallMeterTest, FindsTheLongestStretchTheLoopStoodStill) {
    test::MainLoopStallMeter meter;
    serve(0.05);
    meter.restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(meter.longestStall(), 0.3) << "a stall still under way counts";
    serve(0.1);
    EXPECT_GE(meter.longestStall(), 0.3) << "a stall is kept once the loop runs again";
}

} // namespace
