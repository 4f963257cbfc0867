/*
 * Prepares the user interface at launch and passes the platform's callbacks on to the one
 * application object. Launch is the only callback with steps of its own: foundation, branding,
 * password dialog and keyring notice are set up first, and the application object's own launch
 * comes last because it may rely on them.
 */
#include "app/ZendrelDelegate.h"

#include "app/Branding.h"
#include "app/ZendrelApplicationServices.h"
#include "core/addon/ZendrelApplication.h"
#include "net/NKAuthenticationDialog.h"
#include "platform/foundation/Locale.h"
#include "platform/security/Keychain.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

bool ZendrelDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value& options) {
    startUIFoundation(application);
    brandingMenuInit();
    NKAuthenticationDialog::install(); // forums behind HTTP authentication ask here
    // Without this the forums would only open as a guest, with no word why.
    keyringLocked_ = NotificationCenter::defaultCenter().observe(KeychainStayedLockedNotification, [](const Notification&) {
        // The alert gets an empty delegate, so pressing OK reports to nobody. The lambda captures
        // nothing and so does not depend on this object.
        make<UIAlertView>(localizedString("Keyring Locked"),
                          localizedString("The keyring stayed locked, so saved logins can't be read or saved until "
                                          "Zendrel starts again."),
                          Weak<UIAlertViewDelegate>(), localizedString("OK"))
            ->show();
    });
    // The observer above is already in place, so a keyring found locked during this call is still
    // reported. The result becomes the platform's answer for the launch.
    return ZendrelApplication::application()->didFinishLaunchingWithOptions(options);
}

void ZendrelDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& token) {
    ZendrelApplication::application()->didRegisterForRemoteNotificationsWithDeviceToken(token);
}

void ZendrelDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error& error) {
    ZendrelApplication::application()->didFailToRegisterForRemoteNotificationsWithError(error);
}

// The application object decides whether the URL was handled, and its answer goes back unchanged.
bool ZendrelDelegate::applicationHandleOpenURL(UIApplication&, const std::string& url) {
    return ZendrelApplication::application()->handleOpenURL(url);
}

void ZendrelDelegate::applicationDidEnterBackground(UIApplication&) {
    ZendrelApplication::application()->didEnterBackground();
}

void ZendrelDelegate::applicationWillEnterForeground(UIApplication&) {
    ZendrelApplication::application()->willEnterForeground();
}

void ZendrelDelegate::applicationWillTerminate(UIApplication&) { ZendrelApplication::application()->willTerminate(); }

} // namespace zd
