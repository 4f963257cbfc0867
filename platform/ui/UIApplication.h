// UIApplication: the one application object of the process.
//
// It owns the application delegate and tells it of launch, activation,
// background, foreground, termination, memory warnings, opened URLs and
// push registration; it keeps the status bar's state, the network-activity
// indicator and the badge number; it hands URLs to other programs; and it
// receives input from the front end (touches, text, shakes), routing them to
// the right window. It is made by UIApplicationMain or by the test driver,
// one at a time; sharedApplication() answers it.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UIResponder.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class Timer;
class UIApplication;
class UIView;
class UIViewController;
class UIWindow;
namespace detail {
class InputViewWindow;
}

inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* UIApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

// The keys other than text that the front end passes on.
enum class UIKey { Tab, BackTab, Escape, Left, Right, Up, Down, Home, End, Delete };

// Every message is optional.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(UIApplication&) {}
    // Called instead of applicationDidFinishLaunching when answered; the
    // default calls that one.
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value& options);
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    virtual bool applicationHandleOpenURL(UIApplication&, const std::string& /*url*/) { return false; }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& /*token*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Error&) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication&, const Value& /*userInfo*/) {}
};

class UIApplication : public UIResponder {
public:
    UIApplication();
    ~UIApplication() override;

    static Ref<UIApplication> sharedApplication();
    // The same without taking a reference; null before one exists.
    static UIApplication* sharedApplicationPointer();

    const Ref<UIApplicationDelegate>& delegate() const { return delegate_; }
    void setDelegate(Ref<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    Ref<UIWindow> keyWindow() const;
    std::vector<Ref<UIWindow>> windows() const;
    UIApplicationState applicationState() const { return state_; }

    // Hands url to the desktop's opener. Only the schemes in
    // externalURLSchemes() leave the application; others answer false.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& externalURLSchemes() const { return externalSchemes_; }
    void setExternalURLSchemes(std::vector<std::string> schemes) { externalSchemes_ = std::move(schemes); }
    // Every URL handed out so far, in order.
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // The opener the front end installs; without one URLs are only
    // recorded (headless runs never start other programs).
    void setURLOpener(std::function<bool(const std::string&)> opener) { urlOpener_ = std::move(opener); }

    // Whether the screen may not dim and lock while the application runs
    // (a full-screen ad keeps it awake); only recorded here.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible);
    long applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(long number);

    // Status bar.
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style) { setStatusBarStyle(style, false); }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { setStatusBarHiddenWithAnimation(hidden, UIStatusBarAnimationNone); }
    void setStatusBarHiddenAnimated(bool hidden, bool animated);
    void setStatusBarHiddenWithAnimation(bool hidden, UIStatusBarAnimation animation);
    UIInterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation) { setStatusBarOrientation(orientation, false); }
    void setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated);
    // In the screen's portrait coordinates; zero when hidden.
    CGRect statusBarFrame() const;
    static constexpr CGFloat statusBarThickness = 20;
    // The time the status bar shows, "HH:MM" in local time by Clock::now().
    // From launch the screen is redrawn at each minute's turn (a timer set
    // to the next one on the main loop), so an idle screen's clock keeps up.
    static std::string statusBarTimeText();

    // Push registration: asks the registrar for this installation's token
    // and reports it (or the failure) to the delegate on the next turn of
    // the run loop.
    using RemoteNotificationRegistrar = std::function<void(std::function<void(Data token, std::optional<Error>)>)>;
    void registerForRemoteNotificationTypes(UIRemoteNotificationType types);
    void unregisterForRemoteNotifications();
    UIRemoteNotificationType enabledRemoteNotificationTypes() const { return remoteTypes_; }
    void setRemoteNotificationRegistrar(RemoteNotificationRegistrar registrar) { registrar_ = std::move(registrar); }

    // Lifecycle, driven by the front end.
    void launch(const Value& options = {});
    void enterBackground();
    void enterForeground();
    void terminate();
    void receiveMemoryWarning();
    // Delivers a remote notification as if the push service had sent it.
    void receiveRemoteNotification(const Value& userInfo);
    bool handleOpenURL(const std::string& url);

    // Input, driven by the front end. Points are in screen coordinates. A
    // tap on the status bar scrolls the key window's scroll-to-top view.
    void handleTouch(UITouchPhase phase, CGPoint screenPoint);
    // Several fingers at once, all in the same phase (a pinch): one touch
    // each, delivered together in one event; finger i is screenPoints[i].
    void handleTouches(UITouchPhase phase, const std::vector<CGPoint>& screenPoints);
    // One of any number of fingers, each with its own touch from when it
    // lands until it lifts: the event carries every finger down, the ones
    // that did not change as stationary.
    void handleFinger(int finger, UITouchPhase phase, CGPoint screenPoint);
    // Text for the key window's first responder, when it takes text; with
    // no such responder, Return presses the top alert's default button (its
    // first other button, else Cancel, else its only one), or under no
    // alert is offered to the top sheet (handleReturn).
    void handleText(const std::string& text);
    void handleBackspace();
    // Tab and Shift-Tab move to the next or previous field of the key
    // window that takes text; Escape presses the Cancel button of the top
    // alert (or its only button), else of the top action sheet; the arrows,
    // Home and End move the first responder's caret.
    void handleKey(UIKey key);
    void handleShake();
    virtual void sendEvent(UIEvent* event);
    // Interface rotation: the status bar turns and the controllers placed
    // in windows rotate when they allow it.
    void rotateToInterfaceOrientation(UIInterfaceOrientation orientation, bool animated);

    // Keyboard state. The keyboard shows while the key window's first
    // responder takes text or has an input view, with the platform's
    // keyboard notifications. The first responder's input view takes the
    // keys' place and its accessory view lies above either; the keyboard's
    // notifications and frame cover both.
    bool isKeyboardVisible() const { return keyboardVisible_; }
    // The keyboard's rectangle in screen coordinates (zero when hidden).
    CGRect keyboardFrame() const;
    // The drawn keys' part of it (zero when an input view takes their place).
    CGRect keyboardKeysFrame() const;
    // The drawn keys by name ("a", "7", "Shift", "Backspace", "Space",
    // "Return") with their rectangles on screen; a tap on one types it.
    std::vector<std::pair<std::string, CGRect>> keyboardKeyFrames() const;
    // Shift was pressed: the next letter is a capital.
    bool isKeyboardShifted() const { return keyboardShifted_; }
    // A touch at the screen point lands on the keys rather than the window
    // (alerts lie over the keys, but for the window the keys type into).
    bool coveredByKeys(const Ref<UIWindow>& window, CGPoint screenPoint) const;
    void firstResponderDidChange(const Ref<UIResponder>& previous, const Ref<UIResponder>& current);

    // The mode the main run loop runs in: tracking while a finger is down or
    // content scrolls (so default-mode timers wait), default otherwise. The
    // front ends and the test driver run the loop in it.
    bool isTracking() const;
    std::string_view runLoopMode() const;

    // Every change that needs the screen redrawn (status bar, keyboard)
    // calls this; the front end renders on the display pass.
    void setNeedsDisplay();

private:
    // Arms the timer that redraws the status bar's clock at the next
    // minute's turn, and again from there.
    void scheduleClockTurn();
    void showKeyboard(bool show);
    Value keyboardUserInfo(bool showing) const;
    CGFloat keyboardPanelHeight() const;
    // The name of the drawn key at the point, or empty.
    std::string keyboardKeyAt(CGPoint screenPoint) const;
    void pressKeyboardKey(const std::string& name);
    void focusNextField(bool forward);
    // Where a key without a field to type into starts up the chain: the key
    // window's first responder, else the key window itself.
    Ref<UIResponder> keyResponder() const;
    // Where typed text, Backspace, the arrows and Tab go: the window the
    // keys type into (through a popover, to the screen beneath), else the
    // key window.
    Ref<UIWindow> typingWindow() const;
    void cancelTopPopup();
    void placeInputViews();
    Ref<UIWindow> windowAtPoint(CGPoint screenPoint) const;
    void statusBarTapped();

    Ref<UIApplicationDelegate> delegate_;
    UIApplicationState state_ = UIApplicationStateInactive;
    std::vector<std::string> externalSchemes_{"http", "https", "mailto"};
    std::vector<std::string> openedURLs_;
    std::function<bool(const std::string&)> urlOpener_;
    bool networkActivityIndicatorVisible_ = false;
    bool idleTimerDisabled_ = false;
    long badgeNumber_ = 0;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool statusBarHidden_ = false;
    UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationPortrait;
    UIRemoteNotificationType remoteTypes_ = UIRemoteNotificationTypeNone;
    RemoteNotificationRegistrar registrar_;
    bool launched_ = false;
    bool terminated_ = false;
    Ref<Timer> clockTurn_;
    std::string clockShown_; // the time the status bar last drew
    bool keyboardVisible_ = false;
    Ref<UIView> inputView_, inputAccessoryView_;
    Ref<detail::InputViewWindow> inputViewWindow_;
    Ref<UITouch> touch_;
    struct FingerChange {
        int finger;
        UITouchPhase phase;
        CGPoint screenPoint;
    };
    void deliverFingerChanges(const std::vector<FingerChange>& changes);
    std::map<int, Ref<UITouch>> fingers_;
    Ref<UIWindow> fingersWindow_;
    Ref<UIWindow> touchWindow_;
    bool statusBarTouch_ = false;
    // A finger on the drawn keys, and the key it landed on.
    bool keyTouch_ = false;
    std::string keyDown_;
    bool keyboardShifted_ = false;
};

} // namespace zd
