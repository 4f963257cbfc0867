// ZendrelDelegate: the application delegate the platform's loop calls.
//
// It keeps no state of its own beyond the window property: it hands the
// build's branding options to the application object before the finished
// launch, and forwards every callback (launch, push token and its failure,
// opened URLs, background, foreground, termination) to
// ZendrelApplication::application(). A keyring that stayed locked when
// asked to unlock is told to the person in the window, once.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIApplication.h"

namespace zd {

class UIWindow;

class ZendrelDelegate : public UIApplicationDelegate {
public:
    const Ref<UIWindow>& window() const { return window_; }
    void setWindow(Ref<UIWindow> window) { window_ = std::move(window); }

    bool applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value& options) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                                     const Data& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                                     const Error& error) override;
    bool applicationHandleOpenURL(UIApplication& application, const std::string& url) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;

private:
    Ref<UIWindow> window_;
    ObservationToken keyringLocked_;
};

} // namespace zd
