// UIApplicationMain: the process's entry into the application framework.
//
// It makes the application object and its delegate, launches it and runs
// the main run loop until the application terminates. With a display (and
// unless told otherwise) the screen is an SDL window; without one it runs
// headless for a while, writes the screen to a PNG file and terminates.
// Environment: ZENDREL_FRONTEND=window|headless chooses; ZENDREL_SCREENSHOT
// names the PNG; ZENDREL_HEADLESS_SECONDS sets how long a headless run lasts.
#pragma once

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

#include <functional>
#include <string>

namespace zd {

struct UIApplicationOptions {
    enum class FrontEnd { Automatic, Window, Headless };
    FrontEnd frontEnd = FrontEnd::Automatic;
    UIDeviceProfile profile = UIDeviceProfile::phone();
    UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait;
    // Headless runs write the screen here when they end ("" writes nothing).
    std::string screenshotPath = "zendrel-screen.png";
    // How long a headless run serves its loop before it ends.
    double headlessSeconds = 5;
    Value launchOptions;

    // The defaults with the environment's choices applied.
    static UIApplicationOptions fromEnvironment();
};

// Answers the process's exit status.
int UIApplicationMain(int argc, char** argv, const std::function<Ref<UIApplicationDelegate>()>& makeDelegate,
                      UIApplicationOptions options = UIApplicationOptions::fromEnvironment());

} // namespace zd
