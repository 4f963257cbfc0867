// UITestDriver: runs an application headless and works it as a person would.
//
// A driver makes the application object with a device profile and
// orientation, launches it with a delegate and serves the main run loop
// until the application is idle (nothing queued, no display pass pending,
// the network-activity indicator off, no keychain work in flight). It finds
// views by their text or accessibility label, taps and drags them through
// real touches, types into the first responder, presses alert and
// action-sheet buttons by title, and reads back the controller stack, the
// view tree, the screen as a PNG and the URLs the application handed out. Animations end on the next turn of
// the loop unless the driver runs a manual clock, which advanceClock moves.
// One driver (one application) exists at a time; its destructor tears the
// application down.
//
//   UITestDriver driver;
//   driver.start(make<MyDelegate>());
//   driver.tap("Settings");
//   EXPECT_EQ(driver.viewControllerStackDescription(), "UITabBarController > UINavigationController > SettingsController");
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zd {

class UIAccessibilityElement;
class UIView;
class UIViewController;
class UIWindow;

class UITestDriver {
public:
    struct Options {
        UIDeviceProfile profile = UIDeviceProfile::phone();
        UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait;
        // Animations wait for advanceClock instead of ending at once.
        bool manualClock = false;
        Value launchOptions;
        // The clock the waits' limits are measured on: the system's
        // monotonic one unless a test of the driver's own limits gives one.
        std::function<std::chrono::steady_clock::time_point()> limitClock = {};
    };

    UITestDriver();
    explicit UITestDriver(Options options);
    ~UITestDriver();
    UITestDriver(const UITestDriver&) = delete;
    UITestDriver& operator=(const UITestDriver&) = delete;

    // Launches the application with the delegate and runs until idle.
    void start(Ref<UIApplicationDelegate> delegate);
    const Ref<UIApplication>& application() const { return application_; }

    // Serves the loop, in the mode the application is in (tracking while a
    // finger is down or content scrolls), until the application is idle;
    // false when it is not within the timeout. The default is only a safety
    // limit, long enough for a loaded machine.
    bool runUntilIdle(double timeoutSeconds = 120);
    // Serves the loop for the time, then until idle.
    void runFor(double seconds);
    // Serves the loop until the condition holds; false on timeout. The
    // default is a safety limit: a wait meant to end unmet gives its own.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 120);
    // Moves the manual clock on (animations, scrolling) and runs until idle,
    // stopping at every timer and animation that falls due on the way, so
    // what each starts follows at its own moment.
    void advanceClock(double seconds);

    // Finding views. A view matches when its accessibility label or the text
    // it shows equals label, or when it is an accessibility container with
    // an element so labelled; only views on screen (not hidden, in a visible
    // window) count, the topmost window first, then in drawing order.
    Ref<UIView> findView(const std::string& label) const;
    std::vector<Ref<UIView>> findViews(const std::string& label) const;
    std::vector<Ref<UIView>> findViews(const std::function<bool(const UIView&)>& predicate) const;
    template <typename T> Ref<T> findView() const {
        auto views = findViews([](const UIView& v) { return dynamic_cast<const T*>(&v) != nullptr; });
        return views.empty() ? nullptr : std::static_pointer_cast<T>(views.front());
    }

    // The elements so labelled of the containers on screen, in the same order.
    std::vector<Ref<UIAccessibilityElement>> findAccessibilityElements(const std::string& label) const;

    // Acting. Points are in screen coordinates.
    // Taps the view (or container element) labelled so; false when there is none.
    bool tap(const std::string& label);
    // Taps the middle of the element's frame, under the same conditions as a view.
    bool tap(const Ref<UIAccessibilityElement>& element);
    // Taps the middle of the view; false when the view is not on screen or
    // something else covers that point.
    bool tap(const Ref<UIView>& view);
    void tapAt(CGPoint screenPoint);
    // Moves a finger from one point to the other in steps, each step taking
    // seconds / steps on the manual clock.
    void drag(CGPoint from, CGPoint to, int steps = 10, double seconds = 0.2);
    // Several fingers at once, all in the same phase, one point each.
    void sendTouches(UITouchPhase phase, const std::vector<CGPoint>& screenPoints);
    // One finger of any number, by a number of the test's choosing: it
    // lands, moves and lifts on its own while the others stay down.
    void sendFinger(int finger, UITouchPhase phase, CGPoint screenPoint);
    // Two fingers on a horizontal line through centre, moving from one
    // distance apart to the other in steps (timed as drag's).
    void pinch(CGPoint centre, CGFloat fromDistance, CGFloat toDistance, int steps = 10, double seconds = 0.3);
    void typeText(const std::string& text);
    void pressBackspace();
    // A key of the hardware keyboard other than text (Tab, Escape, arrows).
    void pressKey(UIKey key);
    // Taps the drawn keyboard's key of that name ("7", "q", "Shift",
    // "Backspace", "Return", "Space"); false when no such key shows.
    bool tapKeyboardKey(const std::string& name);
    bool pressAlertButton(const std::string& title);
    bool pressSheetButton(const std::string& title);
    void shake();
    void rotate(UIInterfaceOrientation orientation);
    void enterBackground();
    void enterForeground();
    void memoryWarning();

    // Reading.
    // Whether a finger at the screen point reaches the view: the point is
    // on screen, in the view's window, and neither the status bar, the
    // keys nor another view lies over it there.
    bool reaches(const Ref<UIView>& view, CGPoint screenPoint) const;
    // The middle of the view in screen coordinates.
    CGPoint screenCenter(const UIView& view) const;
    // From the key window's controller down through the shown children
    // and modal controllers.
    std::vector<Ref<UIViewController>> viewControllerStack() const;
    // The same as class names joined by " > ".
    std::string viewControllerStackDescription() const;
    // The visible windows' view trees, one view a line, indented by depth:
    // class, frame and text.
    std::string viewTree() const;
    Ref<CGContext> renderScreen() const;
    bool savePNG(const std::string& path) const;
    const std::vector<std::string>& openedURLs() const;
    // The command lines of other programs the application asked to start
    // (a mail program, a movie player), in order; none is started.
    const std::vector<std::vector<std::string>>& launchedPrograms() const;

    // The class name of an object as the driver writes it (no namespace).
    static std::string className(const Object& object);

private:
    void settleTouch();
    // The mode the application's loop runs in now.
    std::string_view mode() const;
    // Now on the clock the waits' limits are measured on.
    std::chrono::steady_clock::time_point limitNow() const;

    Options options_;
    Ref<UIApplication> application_;
};

} // namespace zd
