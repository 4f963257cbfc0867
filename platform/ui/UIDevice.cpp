#include "platform/ui/UIDevice.h"

#include "platform/ui/detail/Notify.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace zd {

namespace {
Ref<UIDevice>& sharedDevice() {
    static Ref<UIDevice> device = make<UIDevice>();
    return device;
}
} // namespace

Ref<UIDevice> UIDevice::currentDevice() { return sharedDevice(); }

void UIDevice::setProfile(const UIDeviceProfile& profile) { sharedDevice()->profile_ = profile; }

std::string UIDevice::systemName() const {
    utsname info{};
    return uname(&info) == 0 ? info.sysname : "Linux";
}

std::string UIDevice::systemVersion() const {
    utsname info{};
    return uname(&info) == 0 ? info.release : "";
}

std::string UIDevice::name() const {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return "localhost";
    return host;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    if (isGeneratingDeviceOrientationNotifications())
        detail::postNotification("UIDeviceOrientationDidChangeNotification", self());
}

} // namespace zd
