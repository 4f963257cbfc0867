// The measurements screens lay themselves out with: whether the device is a
// tablet, the interface orientation, the screen and navigation frames with
// the status bar, toolbar, tab bar and keyboard taken away, and rotation
// transforms. All are plain functions of the platform's current state;
// none keeps state of its own.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/UITypes.h"

namespace zd {

inline constexpr CGFloat ltkDefaultRowHeight = 44;
inline constexpr CGFloat ltkDefaultPortraitToolbarHeight = 44;
inline constexpr CGFloat ltkDefaultLandscapeToolbarHeight = 33;
inline constexpr CGFloat ltkDefaultTabBarHeight = 49;
inline constexpr double ltkDefaultTransitionDuration = 0.3;
inline constexpr double ltkDefaultFastTransitionDuration = 0.2;
inline constexpr double ltkDefaultFlipTransitionDuration = 0.7;

bool LTIsPad();
// Some view of the key window is the first responder.
bool LTIsKeyboardVisible();
bool LTIsSupportedOrientation(int orientation);
CGAffineTransform LTRotateTransformForOrientation(int orientation);
CGFloat LTToolbarHeightForOrientation(int orientation);
CGFloat LTKeyboardHeightForOrientation(int orientation);

// The status bar's orientation, else that of the navigator's visible screen.
UIInterfaceOrientation LTInterfaceOrientation();
// The main screen's bounds, wider than high in landscape.
CGRect LTScreenBounds();
// The application frame as the interface is turned, less one toolbar.
CGRect LTNavigationFrame();
// The same, less two toolbars.
CGRect LTToolbarNavigationFrame();
// The navigation frame less the keyboard.
CGRect LTKeyboardNavigationFrame();
CGFloat LTStatusHeight();
// Status bar plus navigation bar for the orientation.
CGFloat LTBarsHeight();
CGFloat LTToolbarHeight();
CGFloat LTKeyboardHeight();
CGFloat LTTabBarHeight();

} // namespace zd
