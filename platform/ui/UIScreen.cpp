/*
 * Answers the display's size, scale and free area from the current device's profile and the
 * application's status bar, reading both afresh on each call, so nothing here needs updating when
 * the bar changes.
 */
#include "platform/ui/UIScreen.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

namespace zd {

Ref<UIScreen> UIScreen::mainScreen() {
    static Ref<UIScreen> screen = make<UIScreen>();
    return screen;
}

CGRect UIScreen::bounds() const {
    CGSize size = UIDevice::currentDevice()->profile().screenSize;
    return CGRectMake(0, 0, size.width, size.height);
}

CGFloat UIScreen::scale() const { return UIDevice::currentDevice()->profile().scale; }

CGRect UIScreen::applicationFrame() const {
    CGRect screen = bounds();
    UIApplication* app = UIApplication::sharedApplicationPointer();
    if (!app || app->isStatusBarHidden()) return screen;
    CGRect bar = app->statusBarFrame();
    // The screen stays in portrait coordinates, so in landscape the bar is a strip taken off the
    // width. With a 320 by 480 screen and a bar 20 wide, LandscapeLeft gives (20, 0, 300, 480).
    switch (app->statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeLeft:
        return CGRectMake(bar.size.width, 0, screen.size.width - bar.size.width, screen.size.height);
    case UIInterfaceOrientationLandscapeRight:
        return CGRectMake(0, 0, screen.size.width - bar.size.width, screen.size.height);
    case UIInterfaceOrientationPortraitUpsideDown:
        return CGRectMake(0, 0, screen.size.width, screen.size.height - bar.size.height);
    default:
        return CGRectMake(0, bar.size.height, screen.size.width, screen.size.height - bar.size.height);
    }
}

} // namespace zd
