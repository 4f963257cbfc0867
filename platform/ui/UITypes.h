// The small value types the whole application framework shares: orientations,
// bar and status-bar styles, autoresizing masks, control events and states,
// text alignment and the animation curves and transitions.
//
// Numbers match the phone platform's, because stored history, build options
// and screen code compare them as plain integers (orientation 3 is landscape
// right, transition 2 is flip from right).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zd {

enum UIInterfaceOrientation : int {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// Takes a plain int so stored numbers can be tested directly. Unknown (0) is neither portrait nor
// landscape, so one test being false does not make the other true.
inline bool UIInterfaceOrientationIsPortrait(int o) {
    return o == UIInterfaceOrientationPortrait || o == UIInterfaceOrientationPortraitUpsideDown;
}
inline bool UIInterfaceOrientationIsLandscape(int o) {
    return o == UIInterfaceOrientationLandscapeRight || o == UIInterfaceOrientationLandscapeLeft;
}

// The device reports the same numbers for the four upright positions.
enum UIDeviceOrientation : int {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    // Left and right are crossed against UIInterfaceOrientation: 3 is landscape left for the
    // device but landscape right for the interface, as the interface turns against the device.
    // Values 1 to 4 therefore carry over by number, not by name; 5 and 6 have no interface
    // counterpart.
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

enum UIUserInterfaceIdiom : int {
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

enum UIBarStyle : int {
    UIBarStyleDefault = 0,
    UIBarStyleBlack = 1,
    // Shares the value 1 with UIBarStyleBlack, so the two cannot both be cases of one switch.
    UIBarStyleBlackOpaque = 1,
    UIBarStyleBlackTranslucent = 2,
};

// Numbered differently from UIBarStyle: 1 is translucent here but opaque there, so values must not
// be cast from one to the other.
enum UIStatusBarStyle : int {
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleBlackTranslucent = 1,
    UIStatusBarStyleBlackOpaque = 2,
};

enum UIStatusBarAnimation : int {
    UIStatusBarAnimationNone = 0,
    UIStatusBarAnimationFade = 1,
    UIStatusBarAnimationSlide = 2,
};

// Each bit names a part that may change when the superview resizes. Bits 0 to 2 cover the
// horizontal axis and bits 3 to 5 the vertical one, each as near margin, size, far margin.
// Flexible width with flexible top margin is 2 | 8 = 10.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

// Numbered by position, from 0 for scale to fill up to 12 for bottom right; inserting a mode in
// the middle would shift all those after it.
enum UIViewContentMode : int {
    UIViewContentModeScaleToFill,
    UIViewContentModeScaleAspectFit,
    UIViewContentModeScaleAspectFill,
    UIViewContentModeRedraw,
    UIViewContentModeCenter,
    UIViewContentModeTop,
    UIViewContentModeBottom,
    UIViewContentModeLeft,
    UIViewContentModeRight,
    UIViewContentModeTopLeft,
    UIViewContentModeTopRight,
    UIViewContentModeBottomLeft,
    UIViewContentModeBottomRight,
};

// The zero value is ease in-out; linear is 3.
enum UIViewAnimationCurve : int {
    UIViewAnimationCurveEaseInOut,
    UIViewAnimationCurveEaseIn,
    UIViewAnimationCurveEaseOut,
    UIViewAnimationCurveLinear,
};

// The view transitions of animation blocks; the navigation controllers and
// the navigator store these numbers.
enum UIViewAnimationTransition : int {
    UIViewAnimationTransitionNone = 0,
    UIViewAnimationTransitionFlipFromLeft = 1,
    UIViewAnimationTransitionFlipFromRight = 2,
    UIViewAnimationTransitionCurlUp = 3,
    UIViewAnimationTransitionCurlDown = 4,
};

// A separate numbering from UIViewAnimationTransition: 2 is a cross dissolve here and a flip from
// the right there.
enum UIModalTransitionStyle : int {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
    UIModalTransitionStylePartialCurl = 3,
};

enum UIModalPresentationStyle : int {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
    UIModalPresentationCurrentContext = 3,
};

// Bits fall into groups: touches from bit 0, the value change at bit 12, editing from bit 16.
enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    // Covers bits 0 to 11, so UIControlEventValueChanged (0x1000) belongs to neither this mask nor
    // the editing one; only UIControlEventAllEvents includes it.
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    // Normal is the absence of bits, so it has to be tested by comparing with 0, not with &.
    // Highlighted and selected together are 1 | 4 = 5.
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlContentHorizontalAlignment : int {
    UIControlContentHorizontalAlignmentCenter,
    UIControlContentHorizontalAlignmentLeft,
    UIControlContentHorizontalAlignmentRight,
    UIControlContentHorizontalAlignmentFill,
};

enum UIControlContentVerticalAlignment : int {
    UIControlContentVerticalAlignmentCenter,
    UIControlContentVerticalAlignmentTop,
    UIControlContentVerticalAlignmentBottom,
    UIControlContentVerticalAlignmentFill,
};

enum UIEventType : int { UIEventTypeTouches, UIEventTypeMotion, UIEventTypeRemoteControl };
enum UIEventSubtype : int { UIEventSubtypeNone = 0, UIEventSubtypeMotionShake = 1 };

// Combinable bits: badge, sound and alert together are 7.
enum UIRemoteNotificationType : unsigned {
    UIRemoteNotificationTypeNone = 0,
    UIRemoteNotificationTypeBadge = 1 << 0,
    UIRemoteNotificationTypeSound = 1 << 1,
    UIRemoteNotificationTypeAlert = 1 << 2,
};

enum UIApplicationState : int {
    // Active is 0, so a zeroed state reads as active.
    UIApplicationStateActive,
    UIApplicationStateInactive,
    UIApplicationStateBackground,
};

// Window levels order the application's windows; alerts sit above the rest.
using UIWindowLevel = double;
// The wide steps leave room for levels in between: a window at 1500 lies between the status bar's
// level and the alerts'.
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;

enum UIKeyboardType : int {
    UIKeyboardTypeDefault,
    UIKeyboardTypeASCIICapable,
    UIKeyboardTypeNumbersAndPunctuation,
    UIKeyboardTypeURL,
    UIKeyboardTypeNumberPad,
    UIKeyboardTypePhonePad,
    UIKeyboardTypeNamePhonePad,
    UIKeyboardTypeEmailAddress,
};

enum UIKeyboardAppearance : int {
    UIKeyboardAppearanceDefault,
    UIKeyboardAppearanceAlert,
};

enum UITextAutocapitalizationType : int {
    UITextAutocapitalizationTypeNone,
    UITextAutocapitalizationTypeWords,
    UITextAutocapitalizationTypeSentences,
    UITextAutocapitalizationTypeAllCharacters,
};

// Not a boolean: No is 1, and 0 leaves the choice to the default.
enum UITextAutocorrectionType : int {
    UITextAutocorrectionTypeDefault,
    UITextAutocorrectionTypeNo,
    UITextAutocorrectionTypeYes,
};

enum UIReturnKeyType : int {
    UIReturnKeyDefault,
    UIReturnKeyGo,
    UIReturnKeyGoogle,
    UIReturnKeyJoin,
    UIReturnKeyNext,
    UIReturnKeyRoute,
    UIReturnKeySearch,
    UIReturnKeySend,
    UIReturnKeyYahoo,
    UIReturnKeyDone,
    UIReturnKeyEmergencyCall,
};

// A range of characters (code points) in a text, as text-input delegates
// receive it.
struct NSRange {
    // Location 2 with length 3 covers characters 2, 3 and 4; length 0 marks a position without
    // selecting anything.
    size_t location = 0;
    size_t length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};
// Does not check the range against any text; that is up to the caller.
inline NSRange NSMakeRange(size_t location, size_t length) { return {location, length}; }

// The bit masks combine with | and keep their type.
#define ZD_UI_BITMASK(E)                                                        \
    constexpr E operator|(E a, E b) {                                           \
        return static_cast<E>(static_cast<unsigned>(a) | static_cast<unsigned>(b)); \
    }
// Without these operators, | on two enumerators gives an integer, which C++ does not convert back
// to the enum implicitly. & is left built in, so its result is a plain number that can be tested
// as a condition.
ZD_UI_BITMASK(UIViewAutoresizing)
ZD_UI_BITMASK(UIControlEvents)
ZD_UI_BITMASK(UIControlState)
ZD_UI_BITMASK(UIRemoteNotificationType)
#undef ZD_UI_BITMASK

} // namespace zd
