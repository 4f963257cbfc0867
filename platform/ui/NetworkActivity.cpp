#include "platform/ui/NetworkActivity.h"

#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <mutex>

namespace zd {

namespace {

std::mutex activityMutex;
int runningKinds = 0;

// Under the lock: the indicator follows the count, also for an application
// started after the work did.
void showCount() {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setNetworkActivityIndicatorVisible(runningKinds > 0);
}

} // namespace

void networkActivityStarted() {
    std::lock_guard lock(activityMutex);
    ++runningKinds;
    showCount();
}

void networkActivityEnded() {
    std::lock_guard lock(activityMutex);
    runningKinds = std::max(0, runningKinds - 1);
    showCount();
}

} // namespace zd
