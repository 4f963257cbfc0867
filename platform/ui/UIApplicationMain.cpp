/*
 * Turns environment settings into options, then runs the application with a window or headless and
 * returns the front end's status. The device is prepared before the application and its delegate
 * are made.
 */
#include "platform/ui/UIApplicationMain.h"

#include "platform/foundation/Log.h"
#include "platform/ui/detail/FrontEnd.h"

#include <cstdlib>
#include <string>

namespace zd {

UIApplicationOptions UIApplicationOptions::fromEnvironment() {
    UIApplicationOptions options;
    if (const char* frontEnd = std::getenv("ZENDREL_FRONTEND")) {
        std::string value = frontEnd;
        // Any other word leaves the choice on Automatic.
        if (value == "window") options.frontEnd = FrontEnd::Window;
        else if (value == "headless") options.frontEnd = FrontEnd::Headless;
    }
    if (const char* path = std::getenv("ZENDREL_SCREENSHOT")) options.screenshotPath = path;
    if (const char* seconds = std::getenv("ZENDREL_HEADLESS_SECONDS")) {
        char* end = nullptr;
        double value = std::strtod(seconds, &end);
        // Text without a leading number, and negative numbers, keep the default: "abc" and "-1"
        // leave 5, while "2.5s" gives 2.5.
        if (end != seconds && value >= 0) options.headlessSeconds = value;
    }
    if (const char* profile = std::getenv("ZENDREL_DEVICE"); profile && std::string(profile) == "tablet")
        options.profile = UIDeviceProfile::tablet();
    return options;
}

int UIApplicationMain(int, char**, const std::function<Ref<UIApplicationDelegate>()>& makeDelegate,
                      UIApplicationOptions options) {
    bool wantWindow = options.frontEnd != UIApplicationOptions::FrontEnd::Headless;
    detail::prepareDevice(options.profile, options.orientation, wantWindow);
    auto application = make<UIApplication>();
    if (makeDelegate) application->setDelegate(makeDelegate());
    int status = 0;
    // A false result means that no window run took place, so status counts only when this answers
    // true.
    if (wantWindow && detail::runWindowFrontEnd(*application, options, &status)) return status;
    // An explicit request for a window fails with status 1; only Automatic goes on to the headless
    // run.
    if (options.frontEnd == UIApplicationOptions::FrontEnd::Window) {
        zlog("No display for a window");
        return 1;
    }
    if (wantWindow) zlog("No display: running headless");
    // Under Automatic the first call prepared the device for a window, so it is prepared again
    // without one.
    detail::prepareDevice(options.profile, options.orientation, false);
    return detail::runHeadlessFrontEnd(*application, options);
}

} // namespace zd
