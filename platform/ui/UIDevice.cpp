/*
 * Keeps one shared device object whose profile can be replaced in place, and answers names from
 * the foundation's Device but the system version from the profile.
 */
#include "platform/ui/UIDevice.h"

#include "platform/foundation/Device.h"
#include "platform/ui/detail/Notify.h"

namespace zd {

namespace {
Ref<UIDevice>& sharedDevice() {
    static Ref<UIDevice> device = make<UIDevice>();
    return device;
}
} // namespace

Ref<UIDevice> UIDevice::currentDevice() { return sharedDevice(); }

void UIDevice::setProfile(const UIDeviceProfile& profile) { sharedDevice()->profile_ = profile; }

std::string UIDevice::systemName() const { return Device::current().systemName(); }

std::string UIDevice::systemVersion() const { return profile_.systemVersion; }

std::string UIDevice::name() const { return Device::current().name(); }

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (orientation == orientation_) return;
    // Stored before posting, so an observer reads the new value. It is stored even while
    // notifications are off.
    orientation_ = orientation;
    if (isGeneratingDeviceOrientationNotifications())
        detail::postNotification("UIDeviceOrientationDidChangeNotification", self());
}

} // namespace zd
