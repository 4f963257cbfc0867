/*
 * Sets up the simulated device and runs an application with no window. A run launches the
 * application, serves the main run loop in short slices until a deadline on the steady clock,
 * draws one last pass, writes the screen to a PNG if a path was given, and terminates.
 */
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/FrontEnd.h"
#include "platform/ui/detail/Renderer.h"

#include <algorithm>
#include <chrono>

namespace zd::detail {

namespace {
constexpr double kModeCheckInterval = 0.05;
} // namespace

void prepareDevice(const UIDeviceProfile& profile, UIInterfaceOrientation orientation, bool realClock) {
    UIDevice::setProfile(profile);
    // The cast keeps the number, so it relies on both enumerations numbering matching turns alike.
    UIDevice::currentDevice()->setOrientation(static_cast<UIDeviceOrientation>(orientation));
    UIGraphicsSetMainScreenScale(profile.scale);
    Animator::shared().setClock(realClock ? AnimationClock::Real : AnimationClock::Instant);
}

int runHeadlessFrontEnd(UIApplication& application, const UIApplicationOptions& options) {
    application.launch(options.launchOptions);
    if (options.orientation != UIInterfaceOrientationPortrait)
        application.rotateToInterfaceOrientation(options.orientation, false);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(options.headlessSeconds);
    RunLoop& loop = RunLoop::main();
    while (Clock::now() < end) {
        // The smaller of the two keeps the last slice from running past the deadline: with 0.02 s
        // left the loop gets 0.02, not 0.05.
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        // Short runs, so the loop follows the application into and out of
        // the tracking mode.
        if (loop.runMode(application.runLoopMode(), std::min(left, kModeCheckInterval)) == RunLoop::RunResult::Stopped)
            break;
    }
    // Drawn before the screenshot, so that changes from the last slice show in it.
    runDisplayPass();
    if (!options.screenshotPath.empty() && Renderer::writeScreenPNG(options.screenshotPath))
        zdebug("Headless run: the screen is in %s", options.screenshotPath.c_str());
    application.terminate();
    return 0;
}

} // namespace zd::detail
