/*
 * Drives an application inside the process as a person would: it finds views by what they show,
 * sends touches, keys and device events to the application object, and reads back the views,
 * controllers and pictures that result. Nearly every action ends in runUntilIdle, which serves the
 * run loop and pending display passes until nothing is left, so the caller sees settled state.
 * Taps by view or label first go through reaches, which asks what a finger at that point would
 * really touch. The driver works on process-wide state (the main run loop, the shared animator,
 * the device profile), which the constructor sets up and the destructor puts back. With a manual
 * clock, time for timers and animations moves through advanceClock.
 */
#include "platform/ui/UITestDriver.h"

#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/ExternalProgram.h"
#include "platform/ui/detail/FrontEnd.h"
#include "platform/ui/detail/Renderer.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <typeinfo>

namespace zd {

namespace {

using Clock = std::chrono::steady_clock;

// The cast cuts the seconds to whole clock ticks, as a time point of this clock cannot hold a
// fraction of one.
Clock::time_point after(Clock::time_point now, double seconds) {
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A view counts as shown only if it and every ancestor is unhidden and has an alpha of at least
// 0.01, and the chain belongs to a window. Each level's alpha is tested by itself, not multiplied
// with its parents'.
bool shownOnScreen(const UIView& view) {
    for (const UIView* v = &view; v; v = v->superviewPointer())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    return view.windowPointer() != nullptr;
}

// Walks parents before children and siblings in subview order, which is back to front; findViews
// relies on this order when it reverses the result. A hidden or nearly transparent view cuts off
// its whole subtree.
void collectViews(const Ref<UIView>& view, const std::function<bool(const UIView&)>& predicate,
                  std::vector<Ref<UIView>>& out) {
    if (view->isHidden() || view->alpha() < 0.01) return;
    if (predicate(*view)) out.push_back(view);
    // Iterates over a copy that holds references, so the loop stays valid even if the predicate
    // causes the subview list to change.
    for (const Ref<UIView>& subview : std::vector<Ref<UIView>>(view->subviews())) collectViews(subview, predicate, out);
}

// Lists a controller, then the chain under its first visible child, then the chain of its modal,
// so outer screens come before inner ones.
void collectControllers(const Ref<UIViewController>& controller, std::vector<Ref<UIViewController>>& out) {
    out.push_back(controller);
    auto children = controller->visibleChildViewControllers();
    if (!children.empty()) collectControllers(children.front(), out);
    Ref<UIViewController> modal = controller->modalViewController();
    // The modal is followed only from the controller that presents it. Another controller in the
    // chain that reports the same modal does not add it a second time.
    if (modal && modal->presentingViewController() == controller) collectControllers(modal, out);
}

// Writes one line per view, indented two spaces per level: class, frame, visible text in quotes,
// accessibility label in brackets. Only hidden views are left out, so a view with alpha 0 appears
// here although the find methods skip it.
void describe(const UIView& view, int depth, std::string& out) {
    if (view.isHidden()) return;
    out.append(size_t(depth) * 2, ' ');
    out += UITestDriver::className(view);
    out += ' ';
    out += NSStringFromCGRect(view.frame());
    std::string text = view.visibleText();
    if (!text.empty()) out += " \"" + text + "\"";
    // The label is printed only where it adds something to the text already written.
    if (!view.accessibilityLabel().empty() && view.accessibilityLabel() != text)
        out += " [" + view.accessibilityLabel() + "]";
    out += '\n';
    for (const Ref<UIView>& subview : view.subviews()) describe(*subview, depth + 1, out);
}

} // namespace

UITestDriver::UITestDriver() : UITestDriver(Options{}) {}

// The device is prepared and the clock chosen before the application object exists, so the
// application is built under the settings it will run with.
UITestDriver::UITestDriver(Options options) : options_(std::move(options)) {
    detail::prepareDevice(options_.profile, options_.orientation, false);
    if (options_.manualClock) detail::Animator::shared().setClock(detail::AnimationClock::Manual);
    application_ = make<UIApplication>();
    // Programs the application asks for are not started. Clearing the list makes launchedPrograms
    // report only what is launched during this driver's life.
    detail::setStartsExternalPrograms(false);
    detail::clearLaunchedExternalPrograms();
}

// Takes things down while the application can still serve the loop: alerts and sheets go first,
// without animation and with index -1, which is no button's index. What they set off gets up to a
// second to finish before the delegate and the application are released.
UITestDriver::~UITestDriver() {
    for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(-1, false);
    for (const auto& sheet : UIActionSheet::visibleActionSheets()) sheet->dismissWithClickedButtonIndex(-1, false);
    runUntilIdle(1);
    detail::Animator::shared().reset();
    application_->setDelegate(nullptr);
    application_.reset();
    // Let queued work let go of what it holds.
    RunLoop::main().runMode(DefaultRunLoopMode, 0);
    // The work just served may have started animations again, so the shared animator is reset once
    // more before the device goes back to an upright phone for whoever comes next.
    detail::Animator::shared().reset();
    detail::prepareDevice(UIDeviceProfile::phone(), UIInterfaceOrientationPortrait, false);
}

// Launching comes first and the turn to another orientation after it, without animation, so the
// application starts upright and is already turned when start returns.
void UITestDriver::start(Ref<UIApplicationDelegate> delegate) {
    application_->setDelegate(std::move(delegate));
    application_->launch(options_.launchOptions);
    if (options_.orientation != UIInterfaceOrientationPortrait)
        application_->rotateToInterfaceOrientation(options_.orientation, false);
    runUntilIdle();
}

// --- The loop -----------------------------------------------------------------------

std::string_view UITestDriver::mode() const {
    // Asked afresh for each pass, since the application may change its mode while work is served.
    // The default mode stands in when there is no application.
    return application_ ? application_->runLoopMode() : DefaultRunLoopMode;
}

// Returns true once the loop is quiet and false if the limit passes first. The limit is checked at
// the end of a pass, so at least one pass runs whatever the timeout. Example: a pass that serves a
// source leaves the count at 0, the next quiet one makes it 1, a second quiet one makes it 2 and
// ends the wait.
bool UITestDriver::runUntilIdle(double timeoutSeconds) {
    const auto deadline = after(limitNow(), timeoutSeconds);
    RunLoop& loop = RunLoop::main();
    int quietPasses = 0;
    for (;;) {
        bool handled = loop.runMode(mode(), 0, true) == RunLoop::RunResult::HandledSource;
        // A display pass counts as handled work, because layout and drawing can queue more work;
        // the quiet count starts over after it.
        if (detail::displayPassPending()) {
            detail::runDisplayPass();
            handled = true;
        }
        // A keychain that has not answered yet is work in flight, as a request is.
        bool busy = (application_ && application_->isNetworkActivityIndicatorVisible()) ||
                    Keychain::backgroundWorkPending();
        // Two quiet passes in a row: a timer that fired in the first has had
        // its queued consequences served in the second.
        if (!handled && !busy && ++quietPasses >= 2) return true;
        if (handled || busy) quietPasses = 0;
        if (limitNow() >= deadline) return false;
        // With a request or the keychain still in flight and nothing to serve, the loop waits up
        // to 10 ms for the answer instead of spinning.
        if (busy && !handled) loop.runMode(mode(), 0.01, true);
    }
}

// Lets real time pass, measured on the steady clock and not on the limit clock. Waits are cut to
// at most 0.05 s so that the mode is read again between them: 0.12 s with nothing happening takes
// waits of about 0.05, 0.05 and 0.02.
void UITestDriver::runFor(double seconds) {
    const auto end = after(Clock::now(), seconds);
    while (Clock::now() < end) {
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        RunLoop::main().runMode(mode(), std::min(left, 0.05));
    }
    runUntilIdle();
}

// The condition is tested before the limit, so one that already holds returns without running the
// loop, and one that comes true in the last pass still counts.
bool UITestDriver::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline = after(limitNow(), timeoutSeconds);
    for (;;) {
        if (condition()) return true;
        if (limitNow() >= deadline) return false;
        RunLoop::main().runMode(mode(), 0.01, true);
        // Brings views up to date before the condition looks at them again.
        if (detail::displayPassPending()) detail::runDisplayPass();
    }
}

// The clock that runUntilIdle and runUntil measure their timeouts by; the options can supply
// another in place of the steady clock.
std::chrono::steady_clock::time_point UITestDriver::limitNow() const {
    return options_.limitClock ? options_.limitClock() : Clock::now();
}

void UITestDriver::advanceClock(double seconds) {
    detail::Animator& animator = detail::Animator::shared();
    // When the loop's timers do not follow a manual clock, only the animator can be moved, and it
    // goes the whole way in one step.
    if (!LoopClock::isManual()) {
        animator.advance(seconds);
        runUntilIdle();
        return;
    }
    // Timers and animations due on the way fall due at their own dates, in
    // order, each with everything else stepped to its moment, so what an
    // animation's end starts runs on at its own pace wherever the timers
    // happen to lie; a repeating timer of a tiny interval or a chain of
    // instant animations cannot hold the clock back for ever.
    const LoopClock::time_point target = LoopClock::now() + LoopClock::toDuration(seconds);
    // The next date is looked up anew after every step, so a timer or animation started on the way
    // is met too if it falls before the target. Example: advancing 1 s with a timer due at 0.3 and
    // an animation at 0.5 stops at 0.3, at 0.5 and then at the target. After 10000 stops the rest
    // is covered in one step.
    for (int step = 0; step < 10000; ++step) {
        auto next = RunLoop::main().nextTimerDate(mode());
        // Takes the earlier of the two dates; either may be missing, and with neither the loop
        // ends.
        if (auto animation = animator.nextDueDate(); animation && (!next || *animation < *next)) next = animation;
        if (!next || *next > target) break;
        animator.advanceTo(*next);
        runUntilIdle();
    }
    // Covers what is left after the last due date, so the clock ends on the target even if nothing
    // was due.
    animator.advanceTo(target);
    runUntilIdle();
}

// --- Finding ------------------------------------------------------------------------

std::vector<Ref<UIView>> UITestDriver::findViews(const std::function<bool(const UIView&)>& predicate) const {
    std::vector<Ref<UIView>> out;
    auto windows = UIWindow::allWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        std::vector<Ref<UIView>> found;
        // Each window is collected by itself and then reversed. For a window holding A (with child
        // A1) and then B, the walk gives window, A, A1, B, and the result is B, A1, A, window:
        // later siblings first, and children before their parents.
        collectViews(*it, predicate, found);
        // The front-most first.
        out.insert(out.end(), found.rbegin(), found.rend());
    }
    return out;
}

namespace {

// An empty accessibility label is not taken as a match, so a view that lacks one is judged by its
// visible text alone.
bool labelled(const UIView& view, const std::string& label) {
    std::string own = view.accessibilityLabel();
    return (!own.empty() && own == label) || view.visibleText() == label;
}

// Covers elements that are not views but are offered by a container. Null entries and those that
// say they are not accessibility elements are passed over.
std::vector<Ref<UIAccessibilityElement>> elementsLabelled(const UIView& container, const std::string& label) {
    std::vector<Ref<UIAccessibilityElement>> out;
    for (long i = 0, n = container.accessibilityElementCount(); i < n; ++i)
        if (Ref<UIAccessibilityElement> element = container.accessibilityElementAtIndex(i))
            if (element->isAccessibilityElement() && element->accessibilityLabel() == label) out.push_back(element);
    return out;
}

} // namespace

// A view is also returned when only an element inside it carries the label, so a result need not
// bear the label itself; tap tells the two cases apart.
std::vector<Ref<UIView>> UITestDriver::findViews(const std::string& label) const {
    return findViews([&](const UIView& view) { return labelled(view, label) || !elementsLabelled(view, label).empty(); });
}

// Containers come front-most first as in findViews, while the elements of one container keep their
// index order.
std::vector<Ref<UIAccessibilityElement>> UITestDriver::findAccessibilityElements(const std::string& label) const {
    std::vector<Ref<UIAccessibilityElement>> out;
    for (const Ref<UIView>& container : findViews([](const UIView& v) { return v.accessibilityElementCount() > 0; }))
        for (const auto& element : elementsLabelled(*container, label)) out.push_back(element);
    return out;
}

Ref<UIView> UITestDriver::findView(const std::string& label) const {
    auto views = findViews(label);
    return views.empty() ? nullptr : views.front();
}

// --- Acting -------------------------------------------------------------------------

CGPoint UITestDriver::screenCenter(const UIView& view) const {
    CGRect b = view.bounds();
    // The middle is taken in the view's own bounds, whose origin may not be zero: bounds from y
    // 200 with height 400 have their middle at 400. The conversion to window coordinates then
    // accounts for scrolling and transforms, and the window's transform leads on to the screen.
    CGPoint inWindow = view.convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    UIWindow* window = view.windowPointer();
    return window ? CGPointApplyAffineTransform(inWindow, window->transformToSuperview()) : inWindow;
}

bool UITestDriver::tap(const std::string& label) {
    // The front-most match that a finger can reach.
    for (const Ref<UIView>& view : findViews(label)) {
        // The view itself is tapped only if it bears the label. If it does not, or cannot be
        // reached, its labelled elements are tried, and then the next match behind it.
        if (labelled(*view, label) ? tap(view) : false) return true;
        for (const auto& element : elementsLabelled(*view, label))
            if (tap(element)) return true;
    }
    return false;
}

// The element's frame is used as screen coordinates without conversion. An element that is null or
// has lost its container gives false.
bool UITestDriver::tap(const Ref<UIAccessibilityElement>& element) {
    Ref<UIView> container = element ? element->accessibilityContainer() : nullptr;
    if (!container || !shownOnScreen(*container)) return false;
    CGRect frame = element->accessibilityFrame();
    CGPoint point{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    if (!reaches(container, point)) return false;
    tapAt(point);
    return true;
}

// Only the middle of the view is tried, so a view covered there gives false even if its edges are
// free. True means that the touch was sent, not that anything answered it.
bool UITestDriver::tap(const Ref<UIView>& view) {
    if (!view || !shownOnScreen(*view)) return false;
    CGPoint point = screenCenter(*view);
    if (!reaches(view, point)) return false;
    tapAt(point);
    return true;
}

bool UITestDriver::reaches(const Ref<UIView>& view, CGPoint point) const {
    // What a finger at that point would touch: the status bar and the keys
    // take their own touches, then the top window there, then the view
    // under the point in it.
    if (CGRectContainsPoint(application_->statusBarFrame(), point)) return false;
    Ref<UIWindow> top;
    // Later windows lie in front, so the last one that contains the point wins.
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden() && window->isUserInteractionEnabled() && CGRectContainsPoint(window->frame(), point))
            top = window;
    if (!top || top.get() != view->windowPointer() || application_->coveredByKeys(top, point)) return false;
    // The reverse of the last step in screenCenter, as hitTest expects the window's own
    // coordinates.
    CGPoint inWindow = CGPointApplyAffineTransform(point, CGAffineTransformInvert(top->transformToSuperview()));
    Ref<UIView> hit = top->hitTest(inWindow, nullptr);
    if (!hit) return false;
    bool reaches = hit == view || hit->isDescendantOfView(view.get());
    // The hit view lies above the wanted one in the tree. That counts only if every view from the
    // wanted one up to the hit one ignores touches; one that accepts them should have been hit
    // itself, so something else is in the way.
    if (!reaches && view->isDescendantOfView(hit.get())) {
        // A view that lets touches through (a button's title) is reached
        // through the view that takes them; a disabled control is not.
        reaches = true;
        for (UIView* v = view.get(); v != hit.get(); v = v->superviewPointer())
            if (v->isUserInteractionEnabled()) reaches = false;
    }
    return reaches;
}

// Puts 0.05 s between finger down and finger up on a manual clock, so that timers due within that
// time fire while the finger is still down.
void UITestDriver::settleTouch() {
    if (options_.manualClock) advanceClock(0.05);
    else runUntilIdle();
}

// Sends the touch without asking reaches; callers that need the check make it first.
void UITestDriver::tapAt(CGPoint screenPoint) {
    application_->handleTouch(UITouchPhaseBegan, screenPoint);
    settleTouch();
    application_->handleTouch(UITouchPhaseEnded, screenPoint);
    runUntilIdle();
}

void UITestDriver::sendTouches(UITouchPhase phase, const std::vector<CGPoint>& screenPoints) {
    application_->handleTouches(phase, screenPoints);
    runUntilIdle();
}

void UITestDriver::sendFinger(int finger, UITouchPhase phase, CGPoint screenPoint) {
    application_->handleFinger(finger, phase, screenPoint);
    runUntilIdle();
}

// Two fingers on a horizontal line, each half the distance from the centre. Going from 100 to 200
// in 4 steps moves them 125, 150, 175 and 200 apart. The seconds count only on a manual clock;
// otherwise the moves follow one another at once.
void UITestDriver::pinch(CGPoint centre, CGFloat fromDistance, CGFloat toDistance, int steps, double seconds) {
    steps = std::max(1, steps);
    auto fingers = [&](CGFloat distance) {
        return std::vector<CGPoint>{{centre.x - distance / 2, centre.y}, {centre.x + distance / 2, centre.y}};
    };
    sendTouches(UITouchPhaseBegan, fingers(fromDistance));
    for (int i = 1; i <= steps; ++i) {
        if (options_.manualClock) advanceClock(seconds / steps);
        CGFloat t = CGFloat(i) / CGFloat(steps);
        sendTouches(UITouchPhaseMoved, fingers(fromDistance + (toDistance - fromDistance) * t));
    }
    sendTouches(UITouchPhaseEnded, fingers(toDistance));
}

// Each move comes after a pause, so the points are spread over the given time and a speed can be
// worked out from them. From x 0 to 100 in 4 steps over 0.2 s, the finger is at 25, 50, 75 and
// 100, 0.05 s apart. It lifts right after the last move, with no pause.
void UITestDriver::drag(CGPoint from, CGPoint to, int steps, double seconds) {
    steps = std::max(1, steps);
    double step = seconds / steps;
    auto pause = [&] {
        if (options_.manualClock) {
            advanceClock(step);
        } else {
            // On the real clock the time must truly pass, since runUntilIdle returns as soon as
            // nothing is left to do.
            std::this_thread::sleep_for(std::chrono::duration<double>(step));
            runUntilIdle();
        }
    };
    application_->handleTouch(UITouchPhaseBegan, from);
    runUntilIdle();
    for (int i = 1; i <= steps; ++i) {
        pause();
        double t = double(i) / steps;
        application_->handleTouch(UITouchPhaseMoved,
                                  CGPointMake(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    runUntilIdle();
    application_->handleTouch(UITouchPhaseEnded, to);
    runUntilIdle();
}

void UITestDriver::typeText(const std::string& text) {
    application_->handleText(text);
    runUntilIdle();
}

void UITestDriver::pressBackspace() {
    application_->handleBackspace();
    runUntilIdle();
}

void UITestDriver::pressKey(UIKey key) {
    application_->handleKey(key);
    runUntilIdle();
}

// Goes straight to tapAt, because reaches refuses points that the keys cover. The first key with
// the name is used, and false means that no such key is on show.
bool UITestDriver::tapKeyboardKey(const std::string& name) {
    for (const auto& [label, frame] : application_->keyboardKeyFrames()) {
        if (label != name) continue;
        tapAt(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
        return true;
    }
    return false;
}

// Looks from the last alert shown back to the first. The first one that has the title decides: if
// its button cannot be tapped the answer is false, and no alert beneath it is tried.
bool UITestDriver::pressAlertButton(const std::string& title) {
    auto alerts = UIAlertView::visibleAlertViews();
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        if ((*it)->indexOfButtonWithTitle(title) < 0) continue;
        for (const Ref<UIView>& subview : (*it)->subviews())
            if (subview->isAccessibilityElement() && subview->accessibilityLabel() == title && tap(subview)) return true;
        return false;
    }
    return false;
}

bool UITestDriver::pressSheetButton(const std::string& title) {
    auto sheets = UIActionSheet::visibleActionSheets();
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
        if ((*it)->indexOfButtonWithTitle(title) < 0) continue;
        // A long sheet scrolls its choices: a person scrolls to one before
        // tapping it.
        std::function<Ref<UIView>(const Ref<UIView>&)> find = [&](const Ref<UIView>& view) -> Ref<UIView> {
            // Searches at any depth, as a choice may sit inside a scrolling list and not directly
            // in the sheet.
            for (const Ref<UIView>& subview : view->subviews()) {
                if (subview->isAccessibilityElement() && subview->accessibilityLabel() == title) return subview;
                if (Ref<UIView> found = find(subview)) return found;
            }
            return nullptr;
        };
        Ref<UIView> button = find(*it);
        if (!button) return false;
        // The button's frame is in its direct parent's coordinates, which is what
        // scrollRectToVisible needs. The loop then settles so that tap works out the button's
        // place after the scroll.
        if (auto* list = dynamic_cast<UIScrollView*>(button->superviewPointer())) {
            list->scrollRectToVisible(button->frame(), false);
            runUntilIdle();
        }
        return tap(button);
    }
    return false;
}

void UITestDriver::shake() {
    application_->handleShake();
    runUntilIdle();
}

// Turns with animation, unlike the turn in start.
void UITestDriver::rotate(UIInterfaceOrientation orientation) {
    application_->rotateToInterfaceOrientation(orientation, true);
    runUntilIdle();
}

void UITestDriver::enterBackground() {
    application_->enterBackground();
    runUntilIdle();
}

void UITestDriver::enterForeground() {
    application_->enterForeground();
    runUntilIdle();
}

void UITestDriver::memoryWarning() {
    application_->receiveMemoryWarning();
    runUntilIdle();
}

// --- Reading ------------------------------------------------------------------------

std::string UITestDriver::className(const Object& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The demangled name is in malloc memory, so it is copied before being freed. If demangling
    // fails the raw name is used, and freeing null does nothing.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Keeps what follows the last scope mark, so zd::UILabel becomes UILabel.
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Starts from the key window's controller and lists outer screens first. The result is empty when
// no visible window has a controller.
std::vector<Ref<UIViewController>> UITestDriver::viewControllerStack() const {
    std::vector<Ref<UIViewController>> out;
    Ref<UIWindow> window = UIWindow::keyWindow();
    Ref<UIViewController> root = window ? window->contentViewController() : nullptr;
    if (!root) {
        // An alert's window may be key; the application's screens are below.
        auto windows = UIWindow::allWindows();
        for (auto it = windows.rbegin(); it != windows.rend() && !root; ++it)
            if (!(*it)->isHidden()) root = (*it)->contentViewController();
    }
    if (root) collectControllers(root, out);
    return out;
}

std::string UITestDriver::viewControllerStackDescription() const {
    std::string out;
    for (const auto& controller : viewControllerStack()) {
        if (!out.empty()) out += " > ";
        out += className(*controller);
    }
    return out;
}

// Windows are written in their stacking order, back to front, which is the reverse of the order in
// findViews.
std::string UITestDriver::viewTree() const {
    std::string out;
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden()) describe(*window, 0, out);
    return out;
}

// Pending layout and drawing are done first, so the picture shows the current state of the views
// and not that of the last pass.
Ref<CGContext> UITestDriver::renderScreen() const {
    detail::runDisplayPass();
    return detail::Renderer::renderScreen();
}

bool UITestDriver::savePNG(const std::string& path) const {
    detail::runDisplayPass();
    return detail::Renderer::writeScreenPNG(path);
}

const std::vector<std::string>& UITestDriver::openedURLs() const { return application_->openedURLs(); }

const std::vector<std::vector<std::string>>& UITestDriver::launchedPrograms() const {
    return detail::launchedExternalPrograms();
}

} // namespace zd
