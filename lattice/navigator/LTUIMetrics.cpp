/*
 * Derives layout sizes from the device, the screen and the current orientation. Most of the frame
 * and height functions ask LTInterfaceOrientation first, which prefers the status bar and falls
 * back on the navigator's visible screen. The screen's rectangles are treated as lying in
 * portrait, so landscape callers swap width and height or measure along the other axis. Nothing is
 * cached, so a result holds only until the next rotation.
 */
#include "lattice/navigator/LTUIMetrics.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTNavigator.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <numbers>
#include <utility>

namespace zd {

bool LTIsPad() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

bool LTIsKeyboardVisible() {
    Ref<UIWindow> window = UIWindow::keyWindow();
    if (!window) return false;
    Ref<UIResponder> responder = window->firstResponder();
    // The window's first responder counts only when it is one of its views.
    auto* view = dynamic_cast<UIView*>(responder.get());
    // With no first responder the cast gives null as well, and the answer is false.
    return view && view->isDescendantOfView(window.get());
}

bool LTIsSupportedOrientation(int orientation) {
    // A tablet accepts any value, upside down and unknown included; other devices accept just the
    // three listed below.
    if (LTIsPad()) return true;
    return orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationLandscapeRight ||
           orientation == UIInterfaceOrientationLandscapeLeft;
}

CGAffineTransform LTRotateTransformForOrientation(int orientation) {
    constexpr double pi = std::numbers::pi;
    switch (orientation) {
    case UIInterfaceOrientationPortraitUpsideDown: return CGAffineTransformMakeRotation(-pi);
    case UIInterfaceOrientationLandscapeRight: return CGAffineTransformMakeRotation(pi / 2);
    // Three quarters of a turn, 270 degrees, ends where a quarter turn the other way would, so the
    // two landscape cases are opposites.
    case UIInterfaceOrientationLandscapeLeft: return CGAffineTransformMakeRotation(3 * pi / 2);
    default: return CGAffineTransformIdentity;
    }
}

CGFloat LTToolbarHeightForOrientation(int orientation) {
    // A tablet keeps the 44 point bar in both orientations; only other devices drop to 33 in
    // landscape.
    if (UIInterfaceOrientationIsPortrait(orientation) || LTIsPad()) return ltkDefaultPortraitToolbarHeight;
    return ltkDefaultLandscapeToolbarHeight;
}

CGFloat LTKeyboardHeightForOrientation(int orientation) {
    bool portrait = UIInterfaceOrientationIsPortrait(orientation);
    if (LTIsPad()) return portrait ? 263 : 350;
    return portrait ? 216 : 160;
}

// The result can still be unknown, when there is neither a known status bar orientation nor a
// visible screen. Callers then fall through to whatever their portrait or landscape test leaves.
UIInterfaceOrientation LTInterfaceOrientation() {
    UIInterfaceOrientation orientation = UIInterfaceOrientationUnknown;
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        orientation = application->statusBarOrientation();
    if (orientation == UIInterfaceOrientationUnknown) {
        if (Ref<UIViewController> visible = LTNavigator::navigator()->visibleViewController())
            orientation = visible->interfaceOrientation();
    }
    return orientation;
}

CGRect LTScreenBounds() {
    CGRect bounds = UIScreen::mainScreen()->bounds();
    // A 320 by 480 screen becomes 480 by 320 in landscape. Only the size is swapped; the origin
    // stays as the screen gives it.
    if (UIInterfaceOrientationIsLandscape(LTInterfaceOrientation())) std::swap(bounds.size.width, bounds.size.height);
    return bounds;
}

namespace {

// The application frame's size as the interface is turned: a screen's view
// made in landscape is as wide as the window shows it, not as the portrait
// screen lies.
CGSize interfaceApplicationSize() {
    CGSize size = UIScreen::mainScreen()->applicationFrame().size;
    if (UIInterfaceOrientationIsLandscape(LTInterfaceOrientation())) std::swap(size.width, size.height);
    return size;
}

} // namespace

CGRect LTNavigationFrame() {
    const CGSize size = interfaceApplicationSize();
    // For a 320 by 460 application frame in portrait the height is 460 - 44 = 416. The origin is
    // 0, 0 rather than the application frame's own, so the rectangle suits a view placed inside a
    // container.
    return CGRectMake(0, 0, size.width, size.height - LTToolbarHeight());
}

CGRect LTToolbarNavigationFrame() {
    const CGSize size = interfaceApplicationSize();
    return CGRectMake(0, 0, size.width, size.height - LTToolbarHeight() * 2);
}

// Both steps read the orientation afresh, so the toolbar and keyboard heights match the same turn
// of the interface.
CGRect LTKeyboardNavigationFrame() { return LTRectContract(LTNavigationFrame(), 0, LTKeyboardHeight()); }

// What the status bar takes from the screen, on whichever edge it sits.
CGFloat LTStatusHeight() {
    CGRect screen = UIScreen::mainScreen()->bounds();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // In landscape the status bar lies along a long edge of the portrait screen and so takes from
    // its width: 320 - 300 = 20.
    if (UIInterfaceOrientationIsLandscape(LTInterfaceOrientation())) return screen.size.width - frame.size.width;
    return screen.size.height - frame.size.height;
}

CGFloat LTBarsHeight() {
    UIApplication* application = UIApplication::sharedApplicationPointer();
    // Before there is an application the status bar counts as 0, leaving just the navigation bar's
    // height.
    CGRect statusFrame = application ? application->statusBarFrame() : CGRectZero;
    if (UIInterfaceOrientationIsPortrait(LTInterfaceOrientation()))
        return statusFrame.size.height + ltkDefaultRowHeight;
    // The status bar's frame is not turned either, so in landscape its thickness is its width: 20
    // + 33 = 53, against 20 + 44 = 64 in portrait.
    return statusFrame.size.width + ltkDefaultLandscapeToolbarHeight;
}

CGFloat LTToolbarHeight() { return LTToolbarHeightForOrientation(LTInterfaceOrientation()); }
CGFloat LTKeyboardHeight() { return LTKeyboardHeightForOrientation(LTInterfaceOrientation()); }
CGFloat LTTabBarHeight() { return ltkDefaultTabBarHeight; }

} // namespace zd
