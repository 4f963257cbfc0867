// The front ends that run an application: the SDL window and headless.
#pragma once

#include "platform/ui/UIApplicationMain.h"

namespace zd::detail {

// Sets the device profile, orientation and clock for a run.
void prepareDevice(const UIDeviceProfile& profile, UIInterfaceOrientation orientation, bool realClock);

// Runs the launched application in a window until it terminates; false
// when no window can be opened (no display).
bool runWindowFrontEnd(UIApplication& application, const UIApplicationOptions& options, int* status);
// Serves the loop for options.headlessSeconds, writes the screenshot and
// terminates the application.
int runHeadlessFrontEnd(UIApplication& application, const UIApplicationOptions& options);

} // namespace zd::detail
