#include "platform/ui/UIApplication.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIFieldOrder.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DeviceToken.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/InputViewWindow.h"
#include "platform/ui/detail/KeyboardLayout.h"
#include "platform/ui/detail/Notify.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace zd {

namespace {

UIApplication* sharedPointer = nullptr;

constexpr double kKeyboardAnimationDuration = 0.3;
constexpr double kRotationDuration = 0.3;

// The controller a view placed directly in a window belongs to, when it is
// one of the window's own (a modal controller placed there belongs to the
// controller that presented it, which turns it with itself).
Ref<UIViewController> placedController(const UIView& view) {
    Ref<UIViewController> controller = view.owningViewController();
    return controller && !controller->parentViewController() ? controller : nullptr;
}

CGFloat keyboardHeight(UIInterfaceOrientation orientation) {
    return detail::keysHeight(UIDevice::currentDevice()->userInterfaceIdiom(), orientation);
}

// The keyboard's rectangle in screen coordinates, k high in the interface,
// shown or pushed off the interface's bottom edge.
CGRect keyboardRect(UIInterfaceOrientation orientation, bool shown, CGFloat k) {
    CGRect screen = UIScreen::mainScreen()->bounds();
    CGFloat w = screen.size.width, h = screen.size.height;
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: return CGRectMake(shown ? 0 : -k, 0, k, h);
    case UIInterfaceOrientationLandscapeLeft: return CGRectMake(shown ? w - k : w, 0, k, h);
    case UIInterfaceOrientationPortraitUpsideDown: return CGRectMake(0, shown ? 0 : -k, w, k);
    default: return CGRectMake(0, shown ? h - k : h, w, k);
    }
}

std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

// Splits UTF-8 text into its code points, each as its own string.
std::vector<std::string> codePoints(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace

bool UIApplicationDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value&) {
    applicationDidFinishLaunching(application);
    return true;
}

UIApplication::UIApplication() {
    if (sharedPointer) throw std::logic_error("UIApplication: only one application object may exist at a time");
    sharedPointer = this;
    registrar_ = detail::installationDeviceToken;
}

UIApplication::~UIApplication() {
    if (clockTurn_) clockTurn_->invalidate();
    if (sharedPointer == this) sharedPointer = nullptr;
}

Ref<UIApplication> UIApplication::sharedApplication() {
    return sharedPointer ? std::static_pointer_cast<UIApplication>(sharedPointer->weak_from_this().lock()) : nullptr;
}

UIApplication* UIApplication::sharedApplicationPointer() { return sharedPointer; }

Ref<UIWindow> UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

std::vector<Ref<UIWindow>> UIApplication::windows() const { return UIWindow::allWindows(); }

void UIApplication::setNeedsDisplay() { detail::setNeedsDisplayPass(); }

// --- Opening URLs -----------------------------------------------------------------

bool UIApplication::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    // Control characters never reach another program.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    return std::find(externalSchemes_.begin(), externalSchemes_.end(), scheme) != externalSchemes_.end();
}

bool UIApplication::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        zlog("Not opening a URL of a scheme the application does not hand out");
        return false;
    }
    openedURLs_.push_back(url);
    if (!urlOpener_) return true;
    return urlOpener_(url);
}

bool UIApplication::handleOpenURL(const std::string& url) {
    return delegate_ && delegate_->applicationHandleOpenURL(*this, url);
}

// --- Indicators and the status bar ---------------------------------------------------

void UIApplication::setNetworkActivityIndicatorVisible(bool visible) {
    if (visible == networkActivityIndicatorVisible_) return;
    networkActivityIndicatorVisible_ = visible;
    setNeedsDisplay();
}

void UIApplication::setApplicationIconBadgeNumber(long number) {
    badgeNumber_ = std::max(0L, number);
    setNeedsDisplay();
}

std::string UIApplication::statusBarTimeText() {
    const std::time_t now = static_cast<std::time_t>(std::floor(Clock::now().seconds));
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

void UIApplication::scheduleClockTurn() {
    // Nothing else may be drawing while the screen is idle, so the clock
    // asks for its own frame: one a minute, when the shown time changes.
    const double now = Clock::now().seconds;
    const std::time_t whole = static_cast<std::time_t>(std::floor(now));
    std::tm local{};
    localtime_r(&whole, &local);
    const double intoMinute = std::min(local.tm_sec, 59) + (now - std::floor(now));
    if (clockShown_.empty()) clockShown_ = statusBarTimeText();
    Weak<UIApplication> weak = weakSelf<UIApplication>();
    clockTurn_ = make<Timer>(60.0 - intoMinute, /*repeats=*/false, [weak](Timer&) {
        Ref<UIApplication> application = weak.lock();
        if (!application || application->terminated_) return;
        // The loop's clock and the wall clock need not agree to the
        // instant: a turn that comes a little early finds the same minute
        // and waits for the rest of it instead of drawing the same time.
        std::string shown = statusBarTimeText();
        if (shown != application->clockShown_) {
            application->clockShown_ = std::move(shown);
            if (!application->statusBarHidden_) application->setNeedsDisplay();
        }
        application->scheduleClockTurn();
    });
    // In every mode: the clock turns while a finger is down too.
    RunLoop::main().addTimer(clockTurn_, CommonModes);
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) {
    statusBarStyle_ = style;
    setNeedsDisplay();
}

void UIApplication::setStatusBarHiddenAnimated(bool hidden, bool animated) {
    setStatusBarHiddenWithAnimation(hidden, animated ? UIStatusBarAnimationFade : UIStatusBarAnimationNone);
}

void UIApplication::setStatusBarHiddenWithAnimation(bool hidden, UIStatusBarAnimation) {
    const bool changed = hidden != statusBarHidden_;
    statusBarHidden_ = hidden;
    setNeedsDisplay();
    if (!changed) return;
    // The application frame took the bar's room or gave it back: the screens
    // placed in the windows take the new frame, as they do on a turn. A
    // screen laid out while the bar was hidden would otherwise stay under it
    // once it shows again.
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden())
            for (const Ref<UIView>& subview : window->subviews())
                if (Ref<UIViewController> placed = placedController(*subview))
                    placed->layoutForInterfaceOrientation(statusBarOrientation_);
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation, bool) {
    if (orientation == statusBarOrientation_) return;
    Value info = Dictionary{{"UIApplicationStatusBarOrientationUserInfoKey", Value(int(orientation))}};
    detail::postNotification(UIApplicationWillChangeStatusBarOrientationNotification, self(), info);
    statusBarOrientation_ = orientation;
    if (keyboardVisible_) placeInputViews();
    detail::postNotification(UIApplicationDidChangeStatusBarOrientationNotification, self(), info);
    setNeedsDisplay();
}

CGRect UIApplication::statusBarFrame() const {
    if (statusBarHidden_) return CGRectZero;
    CGRect screen = UIScreen::mainScreen()->bounds();
    CGFloat t = statusBarThickness;
    switch (statusBarOrientation_) {
    case UIInterfaceOrientationLandscapeRight: return CGRectMake(screen.size.width - t, 0, t, screen.size.height);
    case UIInterfaceOrientationLandscapeLeft: return CGRectMake(0, 0, t, screen.size.height);
    case UIInterfaceOrientationPortraitUpsideDown: return CGRectMake(0, screen.size.height - t, screen.size.width, t);
    default: return CGRectMake(0, 0, screen.size.width, t);
    }
}

// --- Push registration ------------------------------------------------------------------

void UIApplication::registerForRemoteNotificationTypes(UIRemoteNotificationType types) {
    remoteTypes_ = types;
    Weak<UIApplication> weak = self<UIApplication>();
    auto report = [weak](Data token, std::optional<Error> error) {
        RunLoop::main().perform([weak, token = std::move(token), error = std::move(error)] {
            Ref<UIApplication> app = weak.lock();
            if (!app || !app->delegate_) return;
            if (error) app->delegate_->applicationDidFailToRegisterForRemoteNotificationsWithError(*app, *error);
            else app->delegate_->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*app, token);
        });
    };
    if (registrar_) registrar_(report);
    else report({}, Error::withDescription("UIApplicationErrorDomain", 3010, "remote notifications are not supported"));
}

void UIApplication::unregisterForRemoteNotifications() { remoteTypes_ = UIRemoteNotificationTypeNone; }

void UIApplication::receiveRemoteNotification(const Value& userInfo) {
    if (delegate_) delegate_->applicationDidReceiveRemoteNotification(*this, userInfo);
}

// --- Lifecycle ------------------------------------------------------------------------------

namespace {

// The first frame that shows text would otherwise load the system fonts and
// rasterise their glyphs itself: a few milliseconds, several times a later
// frame's work. Made once, with the sizes the status bar, bars and table
// cells draw with, at the screen's scale.
void prefillText() {
    static bool done = false;
    if (done) return;
    done = true;
    constexpr std::string_view Sample = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                        "abcdefghijklmnopqrstuvwxyz{|}~";
    const Ref<UIFont> fonts[] = {UIFont::boldSystemFontOfSize(14), UIFont::boldSystemFontOfSize(18),
                                 UIFont::boldSystemFontOfSize(20), UIFont::systemFontOfSize(UIFont::systemFontSize()),
                                 UIFont::systemFontOfSize(UIFont::labelFontSize())};
    Ref<CGContext> scratch = CGContext::createImageContext(CGSizeMake(1200, 30), false, UIScreen::mainScreen()->scale());
    UIGraphicsPushContext(scratch);
    for (const Ref<UIFont>& font : fonts) drawAtPoint(Sample, CGPointMake(0, 0), font);
    UIGraphicsPopContext();
}

// Return with no field to take it answers the top alert; under no alert,
// the top sheet answers for itself: a sheet's buttons are actions, but its
// owner may give it a default of its own (a Done among its controls).
void pressTopPopupDefault() {
    if (auto alerts = UIAlertView::visibleAlertViews(); !alerts.empty()) {
        const Ref<UIAlertView>& alert = alerts.back();
        if (long index = alert->keyButtons().returnAnswer(); index >= 0) alert->clickButtonAtIndex(index);
        return;
    }
    if (auto sheets = UIActionSheet::visibleActionSheets(); !sheets.empty()) sheets.back()->handleReturn();
}

} // namespace

void UIApplication::launch(const Value& options) {
    if (launched_) return;
    launched_ = true;
    scheduleClockTurn();
    // Once the first screen is up, while the loop has nothing else to do.
    RunLoop::main().perform(prefillText, DefaultRunLoopMode);
    if (delegate_) delegate_->applicationDidFinishLaunchingWithOptions(*this, options);
    detail::postNotification(UIApplicationDidFinishLaunchingNotification, self(), options);
    state_ = UIApplicationStateActive;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    detail::postNotification(UIApplicationDidBecomeActiveNotification, self());
}

void UIApplication::enterBackground() {
    if (state_ == UIApplicationStateBackground || terminated_) return;
    if (delegate_) delegate_->applicationWillResignActive(*this);
    detail::postNotification(UIApplicationWillResignActiveNotification, self());
    state_ = UIApplicationStateBackground;
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    detail::postNotification(UIApplicationDidEnterBackgroundNotification, self());
}

void UIApplication::enterForeground() {
    if (state_ != UIApplicationStateBackground || terminated_) return;
    state_ = UIApplicationStateInactive;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    detail::postNotification(UIApplicationWillEnterForegroundNotification, self());
    state_ = UIApplicationStateActive;
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    detail::postNotification(UIApplicationDidBecomeActiveNotification, self());
}

void UIApplication::terminate() {
    if (terminated_) return;
    terminated_ = true;
    if (clockTurn_) clockTurn_->invalidate();
    if (delegate_) delegate_->applicationWillTerminate(*this);
    detail::postNotification(UIApplicationWillTerminateNotification, self());
    RunLoop::main().stop();
}

void UIApplication::receiveMemoryWarning() {
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
    detail::postNotification(UIApplicationDidReceiveMemoryWarningNotification, self());
    for (const Ref<UIViewController>& controller : UIViewController::allControllers()) controller->didReceiveMemoryWarning();
}

// --- Input ------------------------------------------------------------------------------------

Ref<UIWindow> UIApplication::windowAtPoint(CGPoint screenPoint) const {
    auto windows = UIWindow::allWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const Ref<UIWindow>& window = *it;
        if (window->isHidden() || !window->isUserInteractionEnabled()) continue;
        if (CGRectContainsPoint(window->frame(), screenPoint)) return window;
    }
    return nullptr;
}

void UIApplication::handleTouch(UITouchPhase phase, CGPoint screenPoint) {
    double now = detail::Animator::shared().now();
    if (statusBarTouch_) {
        if (phase == UITouchPhaseEnded && CGRectContainsPoint(statusBarFrame(), screenPoint)) statusBarTapped();
        if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) statusBarTouch_ = false;
        return;
    }
    if (keyTouch_) {
        // A key types when the finger lifts on the key it landed on.
        if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
            keyTouch_ = false;
            std::string key = std::exchange(keyDown_, std::string());
            if (phase == UITouchPhaseEnded && !key.empty() && keyboardKeyAt(screenPoint) == key) pressKeyboardKey(key);
        }
        return;
    }
    if (phase == UITouchPhaseBegan) {
        if (touch_) handleTouch(UITouchPhaseCancelled, touch_->windowLocation());
        // The status bar lies over the windows and takes its own touches.
        if (CGRectContainsPoint(statusBarFrame(), screenPoint)) {
            statusBarTouch_ = true;
            return;
        }
        // The keys cover what lies under them, but not alerts over them;
        // input views take touches in a window of their own.
        Ref<UIWindow> window = windowAtPoint(screenPoint);
        if (coveredByKeys(window, screenPoint)) {
            keyTouch_ = true;
            keyDown_ = keyboardKeyAt(screenPoint);
            return;
        }
        if (!window) return;
        touch_ = make<UITouch>();
        touchWindow_ = window;
        touch_->setWindow(window);
        touch_->setWindowLocation(
            CGPointApplyAffineTransform(screenPoint, CGAffineTransformInvert(window->transformToSuperview())));
    } else {
        if (!touch_) return;
        touch_->moveTo(
            CGPointApplyAffineTransform(screenPoint, CGAffineTransformInvert(touchWindow_->transformToSuperview())));
    }
    touch_->setPhase(phase);
    touch_->setTimestamp(now);
    Ref<UITouch> touch = touch_;
    Ref<UIWindow> window = touchWindow_;
    if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) {
        touch_.reset();
        touchWindow_.reset();
    }
    auto event = make<UIEvent>(UIEventTypeTouches, UIEventSubtypeNone, now);
    event->setTouches({touch});
    sendEvent(event.get());
}

void UIApplication::handleTouches(UITouchPhase phase, const std::vector<CGPoint>& screenPoints) {
    if (screenPoints.size() < 2 && fingers_.empty()) {
        if (!screenPoints.empty()) handleTouch(phase, screenPoints.front());
        return;
    }
    if (phase == UITouchPhaseBegan && !fingers_.empty()) {
        // New fingers all at once replace the ones still down.
        std::vector<FingerChange> lift;
        for (const auto& [finger, touch] : fingers_)
            lift.push_back({finger, UITouchPhaseCancelled,
                            CGPointApplyAffineTransform(touch->windowLocation(), fingersWindow_->transformToSuperview())});
        deliverFingerChanges(lift);
    }
    std::vector<FingerChange> changes;
    for (size_t i = 0; i < screenPoints.size(); ++i) changes.push_back({int(i), phase, screenPoints[i]});
    deliverFingerChanges(changes);
}

void UIApplication::handleFinger(int finger, UITouchPhase phase, CGPoint screenPoint) {
    deliverFingerChanges({{finger, phase, screenPoint}});
}

void UIApplication::deliverFingerChanges(const std::vector<FingerChange>& changes) {
    double now = detail::Animator::shared().now();
    std::vector<Ref<UITouch>> changed;
    for (const FingerChange& change : changes) {
        auto it = fingers_.find(change.finger);
        if (change.phase == UITouchPhaseBegan) {
            if (it != fingers_.end()) continue; // already down
            if (fingers_.empty()) {
                // The first finger picks the window; a lone touch in progress ends.
                if (touch_) handleTouch(UITouchPhaseCancelled, touch_->windowLocation());
                if (CGRectContainsPoint(statusBarFrame(), change.screenPoint)) continue;
                fingersWindow_ = windowAtPoint(change.screenPoint);
                if (coveredByKeys(fingersWindow_, change.screenPoint)) {
                    fingersWindow_ = nullptr;
                    continue;
                }
                if (!fingersWindow_) continue;
            }
            auto touch = make<UITouch>();
            touch->setWindow(fingersWindow_);
            touch->setWindowLocation(CGPointApplyAffineTransform(
                change.screenPoint, CGAffineTransformInvert(fingersWindow_->transformToSuperview())));
            it = fingers_.emplace(change.finger, touch).first;
        } else {
            if (it == fingers_.end()) continue;
            it->second->moveTo(CGPointApplyAffineTransform(
                change.screenPoint, CGAffineTransformInvert(fingersWindow_->transformToSuperview())));
        }
        it->second->setPhase(change.phase);
        changed.push_back(it->second);
    }
    if (changed.empty()) return;
    UITouchSet all;
    for (const auto& [finger, touch] : fingers_) {
        if (std::find(changed.begin(), changed.end(), touch) == changed.end()) touch->setPhase(UITouchPhaseStationary);
        touch->setTimestamp(now);
        all.push_back(touch);
    }
    auto event = make<UIEvent>(UIEventTypeTouches, UIEventSubtypeNone, now);
    event->setTouches(std::move(all));
    std::erase_if(fingers_, [](const auto& entry) {
        return entry.second->phase() == UITouchPhaseEnded || entry.second->phase() == UITouchPhaseCancelled;
    });
    if (fingers_.empty()) fingersWindow_.reset();
    sendEvent(event.get());
}

bool UIApplication::isTracking() const { return touch_ || !fingers_.empty() || UIScrollView::isAnyScrolling(); }

std::string_view UIApplication::runLoopMode() const { return isTracking() ? TrackingRunLoopMode : DefaultRunLoopMode; }

void UIApplication::statusBarTapped() {
    Ref<UIWindow> window = keyWindow();
    if (!window) return;
    // The first scroll view on screen that scrolls to top, depth first.
    std::function<UIScrollView*(UIView&)> find = [&](UIView& view) -> UIScrollView* {
        if (view.isHidden()) return nullptr;
        if (auto* scroll = dynamic_cast<UIScrollView*>(&view); scroll && scroll->scrollsToTop()) return scroll;
        for (const Ref<UIView>& subview : view.subviews())
            if (UIScrollView* found = find(*subview)) return found;
        return nullptr;
    };
    if (UIScrollView* scroll = find(*window)) scroll->scrollToTopFromStatusBar();
}

void UIApplication::sendEvent(UIEvent* event) {
    if (!event) return;
    if (event->type() == UIEventTypeMotion) {
        if (Ref<UIWindow> window = keyWindow()) window->sendEvent(event);
        return;
    }
    if (event->allTouches().empty()) return;
    if (Ref<UIWindow> window = event->allTouches().front()->window()) window->sendEvent(event);
}

Ref<UIWindow> UIApplication::typingWindow() const {
    if (Ref<UIWindow> typed = detail::windowTypedInto(*this)) return typed;
    return keyWindow();
}

void UIApplication::handleText(const std::string& text) {
    Ref<UIWindow> window = typingWindow();
    if (!window) return;
    for (const std::string& character : codePoints(text)) {
        // Each character goes to whoever is first responder at that moment:
        // a return may move focus to the next field.
        Ref<UIResponder> responder = window->firstResponder();
        auto* input = dynamic_cast<UIKeyInput*>(responder.get());
        if (!input) {
            // An alert or a sheet has no field: Return answers it.
            if (character == "\n" && !keyResponder()->handleReturn()) pressTopPopupDefault();
            return;
        }
        // The return key is off while a field that asks so is empty.
        if (character == "\n" && input->enablesReturnKeyAutomatically() && !input->hasText()) continue;
        input->insertText(character);
    }
}

void UIApplication::handleBackspace() {
    Ref<UIWindow> window = typingWindow();
    if (!window) return;
    if (auto* input = dynamic_cast<UIKeyInput*>(window->firstResponder().get())) input->deleteBackward();
}

void UIApplication::handleKey(UIKey key) {
    switch (key) {
    case UIKey::Escape: {
        // The key window's responders first: an overlay of the app's own
        // answers for itself.
        Ref<UIResponder> responder = keyResponder();
        if (!responder || !responder->handleEscape()) cancelTopPopup();
        return;
    }
    default: break;
    }
    Ref<UIWindow> window = typingWindow();
    auto* input = window ? dynamic_cast<UIKeyInput*>(window->firstResponder().get()) : nullptr;
    if (key == UIKey::Tab || key == UIKey::BackTab) {
        if (!input || !input->moveFocus(key == UIKey::Tab)) focusNextField(key == UIKey::Tab);
        return;
    }
    if (!input) return;
    switch (key) {
    case UIKey::Left: input->moveCaret(UITextCaretMovement::Left); break;
    case UIKey::Right: input->moveCaret(UITextCaretMovement::Right); break;
    case UIKey::Up: input->moveCaret(UITextCaretMovement::Up); break;
    case UIKey::Down: input->moveCaret(UITextCaretMovement::Down); break;
    case UIKey::Home: input->moveCaret(UITextCaretMovement::LineStart); break;
    case UIKey::End: input->moveCaret(UITextCaretMovement::LineEnd); break;
    case UIKey::Delete: input->deleteForward(); break;
    default: break;
    }
}

Ref<UIResponder> UIApplication::keyResponder() const {
    Ref<UIWindow> window = keyWindow();
    if (!window) return nullptr;
    Ref<UIResponder> responder = window->firstResponder();
    return responder ? responder : window;
}

// The fields in the order they show (UIFieldOrder); a field whose delegate
// refuses is passed over.
void UIApplication::focusNextField(bool forward) {
    Ref<UIWindow> window = typingWindow();
    if (!window) return;
    std::vector<UIFieldOrder::Stop> stops = UIFieldOrder::stops(*window);
    if (stops.empty()) return;
    Ref<UIResponder> current = window->firstResponder();
    auto at = std::find_if(stops.begin(), stops.end(), [&](const UIFieldOrder::Stop& stop) {
        return current && stop.field == current;
    });
    const size_t count = stops.size();
    size_t start = at == stops.end() ? (forward ? count - 1 : 0) : size_t(at - stops.begin());
    for (size_t step = 1; step <= count; ++step) {
        const UIFieldOrder::Stop& stop = stops[forward ? (start + step) % count : (start + count - step) % count];
        if (current && stop.field == current) return;
        if (UIFieldOrder::focus(stop, forward)) return;
    }
}

void UIApplication::cancelTopPopup() {
    // Alerts lie over sheets.
    if (auto alerts = UIAlertView::visibleAlertViews(); !alerts.empty()) {
        const Ref<UIAlertView>& alert = alerts.back();
        if (long index = alert->keyButtons().safeAnswer(); index >= 0) alert->clickButtonAtIndex(index);
        return;
    }
    if (auto sheets = UIActionSheet::visibleActionSheets(); !sheets.empty()) {
        const Ref<UIActionSheet>& sheet = sheets.back();
        // Only a sheet's Cancel answers Escape: its other choices, an only
        // one included, are actions. A sheet without a Cancel button of its
        // own leaves Escape to its delegate, whose controls in the sheet
        // may hold one.
        const long cancel = sheet->cancelButtonIndex();
        if (cancel >= 0 && cancel != sheet->destructiveButtonIndex()) sheet->clickButtonAtIndex(cancel);
        else if (cancel < 0)
            if (auto delegate = sheet->delegate().lock()) delegate->actionSheetCancel(*sheet);
    }
}

void UIApplication::handleShake() {
    auto event = make<UIEvent>(UIEventTypeMotion, UIEventSubtypeMotionShake, detail::Animator::shared().now());
    sendEvent(event.get());
}

// --- Rotation --------------------------------------------------------------------------------------

void UIApplication::rotateToInterfaceOrientation(UIInterfaceOrientation orientation, bool animated) {
    UIDevice::currentDevice()->setOrientation(static_cast<UIDeviceOrientation>(orientation));
    if (orientation == statusBarOrientation_) return;
    // The front-most controller decides (an alert's window has none and
    // turns with the interface). Every controller placed in a visible
    // window turns, back to front: a screen under a popup's
    // window turns with it, and so does one under a popup's controller
    // placed in the same window.
    std::vector<Ref<UIViewController>> controllers;
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden())
            for (const Ref<UIView>& subview : window->subviews())
                if (Ref<UIViewController> placed = placedController(*subview)) controllers.push_back(placed);
    if (!controllers.empty() && !controllers.back()->shouldAutorotateToInterfaceOrientation(orientation)) return;
    UIInterfaceOrientation from = statusBarOrientation_;
    double duration = animated ? kRotationDuration : 0;
    for (const auto& controller : controllers) controller->dispatchWillRotate(orientation, duration);
    setStatusBarOrientation(orientation, animated);
    if (!controllers.empty()) {
        if (animated) {
            UIView::beginAnimations("rotation");
            UIView::setAnimationDuration(duration);
        }
        for (const auto& controller : controllers) {
            controller->layoutForInterfaceOrientation(orientation);
            controller->dispatchWillAnimateRotation(orientation, duration);
        }
        if (animated) UIView::commitAnimations();
        for (const auto& controller : controllers) controller->dispatchDidRotate(from);
    }
    // The keys turned with the interface at its height for them: shown again,
    // so that a screen that made room for them makes the room they take now.
    if (keyboardVisible_) showKeyboard(true);
}

// --- Keyboard -----------------------------------------------------------------------------------------

CGFloat UIApplication::keyboardPanelHeight() const {
    // An input view that may take any height (a date picker) takes the
    // keys' own in each orientation: at a phone's portrait height it would
    // leave no room above it for the field it edits in landscape, and below
    // a tablet's keys the screen would show beneath it. One made to a
    // fixed height keeps it.
    const bool ownHeight = inputView_ && !(inputView_->autoresizingMask() & UIViewAutoresizingFlexibleHeight);
    CGFloat height = ownHeight ? inputView_->frame().size.height : keyboardHeight(statusBarOrientation_);
    if (inputAccessoryView_) height += inputAccessoryView_->frame().size.height;
    return height;
}

CGRect UIApplication::keyboardFrame() const {
    return keyboardVisible_ ? keyboardRect(statusBarOrientation_, true, keyboardPanelHeight()) : CGRectZero;
}

bool UIApplication::coveredByKeys(const Ref<UIWindow>& window, CGPoint screenPoint) const {
    if (!CGRectContainsPoint(keyboardKeysFrame(), screenPoint)) return false;
    return !window || window->windowLevel() < UIWindowLevelAlert || window == detail::windowTypedInto(*this);
}

CGRect UIApplication::keyboardKeysFrame() const {
    if (!keyboardVisible_ || inputView_) return CGRectZero;
    return keyboardRect(statusBarOrientation_, true, keyboardHeight(statusBarOrientation_));
}

std::vector<std::pair<std::string, CGRect>> UIApplication::keyboardKeyFrames() const {
    std::vector<std::pair<std::string, CGRect>> frames;
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    for (const detail::KeyboardKey& key :
         detail::keyboardKeys(keyboardKeysFrame(), statusBarOrientation_, screen, keyboardShifted_)) {
        CGPoint a = detail::screenPointFromInterface(key.frame.origin, statusBarOrientation_, screen);
        CGPoint b = detail::screenPointFromInterface(
            CGPointMake(CGRectGetMaxX(key.frame), CGRectGetMaxY(key.frame)), statusBarOrientation_, screen);
        frames.emplace_back(key.label, CGRectMake(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                                  std::abs(b.y - a.y)));
    }
    return frames;
}

std::string UIApplication::keyboardKeyAt(CGPoint screenPoint) const {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    std::vector<detail::KeyboardKey> keys =
        detail::keyboardKeys(keyboardKeysFrame(), statusBarOrientation_, screen, keyboardShifted_);
    std::optional<detail::KeyboardKey> key = detail::keyAtScreenPoint(keys, screenPoint, statusBarOrientation_, screen);
    return key ? key->label : std::string();
}

void UIApplication::pressKeyboardKey(const std::string& name) {
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    for (const detail::KeyboardKey& key :
         detail::keyboardKeys(keyboardKeysFrame(), statusBarOrientation_, screen, keyboardShifted_)) {
        if (key.label != name) continue;
        switch (key.kind) {
        case detail::KeyboardKey::Kind::Shift: keyboardShifted_ = !keyboardShifted_; break;
        case detail::KeyboardKey::Kind::Backspace: handleBackspace(); break;
        case detail::KeyboardKey::Kind::Character:
            // Shift holds for one letter.
            keyboardShifted_ = false;
            handleText(key.text);
            break;
        default: handleText(key.text); break;
        }
        setNeedsDisplay();
        return;
    }
}

void UIApplication::firstResponderDidChange(const Ref<UIResponder>&, const Ref<UIResponder>& current) {
    Ref<UIView> input = current ? current->inputView() : nullptr;
    Ref<UIView> accessory = current ? current->inputAccessoryView() : nullptr;
    bool wantsKeyboard = dynamic_cast<UIKeyInput*>(current.get()) != nullptr || input;
    if (!wantsKeyboard) {
        // The notifications tell the size of what goes, views included.
        if (keyboardVisible_) showKeyboard(false);
        inputView_ = inputAccessoryView_ = nullptr;
        placeInputViews();
        return;
    }
    CGRect before = keyboardFrame();
    inputView_ = input;
    inputAccessoryView_ = accessory;
    placeInputViews();
    if (!keyboardVisible_) showKeyboard(true);
    // Moving between responders whose input views differ in height shows
    // the keyboard again at its new size.
    else if (!CGRectEqualToRect(before, keyboardFrame())) showKeyboard(true);
}

void UIApplication::placeInputViews() {
    if (!inputView_ && !inputAccessoryView_) {
        if (inputViewWindow_) inputViewWindow_->hide();
        return;
    }
    if (!inputViewWindow_) inputViewWindow_ = make<detail::InputViewWindow>();
    CGRect frame = keyboardRect(statusBarOrientation_, true, keyboardPanelHeight());
    inputViewWindow_->show(inputView_, inputAccessoryView_, frame, statusBarOrientation_);
}

Value UIApplication::keyboardUserInfo(bool showing) const {
    CGRect shown = keyboardRect(statusBarOrientation_, true, keyboardPanelHeight());
    CGRect hidden = keyboardRect(statusBarOrientation_, false, keyboardPanelHeight());
    CGRect begin = showing ? hidden : shown, end = showing ? shown : hidden;
    bool landscape = UIInterfaceOrientationIsLandscape(statusBarOrientation_);
    CGSize size = landscape ? CGSizeMake(shown.size.height, shown.size.width) : shown.size;
    auto mid = [](CGRect r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); };
    Dictionary info;
    info.set(UIKeyboardBoundsUserInfoKey, NSStringFromCGRect(CGRectMake(0, 0, size.width, size.height)));
    info.set(UIKeyboardCenterBeginUserInfoKey, NSStringFromCGPoint(mid(begin)));
    info.set(UIKeyboardCenterEndUserInfoKey, NSStringFromCGPoint(mid(end)));
    info.set(UIKeyboardFrameBeginUserInfoKey, NSStringFromCGRect(begin));
    info.set(UIKeyboardFrameEndUserInfoKey, NSStringFromCGRect(end));
    info.set(UIKeyboardAnimationDurationUserInfoKey, kKeyboardAnimationDuration);
    info.set(UIKeyboardAnimationCurveUserInfoKey, int(UIViewAnimationCurveEaseInOut));
    return info;
}

void UIApplication::showKeyboard(bool show) {
    Value info = keyboardUserInfo(show);
    detail::postNotification(show ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, self(), info);
    keyboardVisible_ = show;
    setNeedsDisplay();
    // The keyboard slides in with the animation clock; the did-notification
    // follows when it is in place.
    Weak<UIApplication> weak = self<UIApplication>();
    UIView::beginAnimations("keyboard");
    UIView::setAnimationDuration(kKeyboardAnimationDuration);
    UIView::setAnimationDidStopSelector([weak, show, info](const std::string&, bool, void*) {
        if (Ref<UIApplication> app = weak.lock())
            detail::postNotification(show ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, app, info);
    });
    UIView::commitAnimations();
}

} // namespace zd
