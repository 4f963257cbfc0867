// UIDevice: what kind of device the application runs on.
//
// The device profile decides the screen's size and scale and the interface
// idiom; the window front end and the test driver choose one at start (a
// phone of 320 x 480 points by default, or a 768 x 1024 tablet). The
// orientation is the device's physical one, set by the front end.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UITypes.h"

#include <string>

namespace zd {

struct UIDeviceProfile {
    UIUserInterfaceIdiom idiom = UIUserInterfaceIdiomPhone;
    CGSize screenSize{320, 480};
    CGFloat scale = 1;
    std::string model = "Phone";
    // The phone system's version the program is written for: code that
    // adapts to older systems compares against it, never the kernel's.
    std::string systemVersion = "3.2";
    // Whether the program keeps running while another has the screen (a
    // browser opened for a login); a desktop keeps it running.
    bool multitaskingSupported = true;

    static UIDeviceProfile phone(CGFloat scale = 1) { return {UIUserInterfaceIdiomPhone, {320, 480}, scale, "Phone"}; }
    static UIDeviceProfile tablet(CGFloat scale = 1) { return {UIUserInterfaceIdiomPad, {768, 1024}, scale, "Tablet"}; }
};

class UIDevice : public Object {
public:
    static Ref<UIDevice> currentDevice();

    // Replaces the profile; the main screen follows it. For front ends and
    // tests, before any window is made.
    static void setProfile(const UIDeviceProfile& profile);
    const UIDeviceProfile& profile() const { return profile_; }

    UIUserInterfaceIdiom userInterfaceIdiom() const { return profile_.idiom; }
    bool isMultitaskingSupported() const { return profile_.multitaskingSupported; }
    const std::string& model() const { return profile_.model; }
    const std::string& localizedModel() const { return profile_.model; }
    // The operating system's name and the host's name, as the foundation's
    // Device reports them; the system version is the profile's.
    std::string systemName() const;
    std::string systemVersion() const;
    std::string name() const;

    UIDeviceOrientation orientation() const { return orientation_; }
    // Posts the orientation change notification when it changes.
    void setOrientation(UIDeviceOrientation orientation);
    void beginGeneratingDeviceOrientationNotifications() { ++orientationObservers_; }
    void endGeneratingDeviceOrientationNotifications() {
        if (orientationObservers_ > 0) --orientationObservers_;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return orientationObservers_ > 0; }

private:
    UIDeviceProfile profile_;
    UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
    int orientationObservers_ = 0;
};

} // namespace zd
