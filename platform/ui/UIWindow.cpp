/*
 * Keeps track of the living windows, the key window and each window's first responder, and carries
 * touch and motion events from the application to views. sendEvent splits the work: a lone touch
 * goes through deliverTouch, while several fingers at once go through deliverFingers until the
 * last one lifts. Both keep what they know between events in the window's Tracking record, so the
 * events of a touch must arrive in order, beginning first. A lone touch may be held back by
 * holdTouch, with a ticker of the shared Animator to end the wait, or handed over to a scroll view
 * in mid-course.
 */
#include "platform/ui/UIWindow.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/DisplayPass.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// Windows in creation order; each removes itself when it goes.
std::vector<UIWindow*>& registry() {
    static std::vector<UIWindow*> windows;
    return windows;
}

// Not an owning pointer. The destructor clears it, so it is either null or points to a window
// whose destructor has not finished.
UIWindow* keyWindowPointer = nullptr;

// How far a finger moves before a scroll view takes the touch over.
constexpr CGFloat kPanThreshold = 10;
// How long a scroll view that delays content touches waits for a drag
// before the content hears of the touch.
constexpr double kContentTouchDelay = 0.15;
// Taps closer than this in time and space count as one multiple tap.
constexpr double kMultiTapInterval = 0.35;
constexpr CGFloat kMultiTapDistance = 20;

} // namespace

// What the window remembers between events. A lone touch uses touch, panner, start and the held
// fields; several fingers use fingers, recognizers and contentCancelled; hitView serves both,
// which is why deliverFingers ends a lone touch before it picks a view of its own. The last tap
// outlives the touch that made it.
struct UIWindow::Tracking {
    Ref<UITouch> touch;
    Ref<UIView> hitView;
    // Set once a scroll view has taken the touch over; from then on moves and the end go to it and
    // no longer to hitView.
    Ref<UIScrollView> panner;
    CGPoint start;
    // A touch held back from the content of a scroll view that delays
    // content touches, until the delay passes or the touch ends.
    bool held = false;
    // Zero means that no ticker is waiting.
    detail::Animator::TickerId holdTicker = 0;
    Ref<UIEvent> heldEvent;
    // Several fingers at once: their touches, the recognizers watching
    // them, and whether a recognized gesture took them from the view.
    UITouchSet fingers;
    std::vector<Ref<UIGestureRecognizer>> recognizers;
    bool contentCancelled = false;
    // The last tap, for tap counts.
    double lastTapTime = -1;
    CGPoint lastTapPoint;
    int lastTapCount = 0;
};

UIWindow::UIWindow() : UIWindow(CGRectZero) {}

// A new window starts hidden and has to be shown with makeKeyAndVisible or setHidden. The registry
// takes a plain pointer because no shared reference to the object can be had while it is being
// constructed.
UIWindow::UIWindow(CGRect frame) : UIView(frame), tracking_(std::make_unique<Tracking>()) {
    setHidden(true);
    registry().push_back(this);
}

UIWindow::~UIWindow() {
    // The ticker holds the window only weakly, so it would do nothing after this point, but it
    // would go on being stepped until its delay had passed.
    if (tracking_->holdTicker) detail::Animator::shared().removeTicker(tracking_->holdTicker);
    // A first responder going with its window takes the keyboard with it.
    if (Ref<UIResponder> first = firstResponder())
        if (UIApplication* app = UIApplication::sharedApplicationPointer()) app->firstResponderDidChange(first, nullptr);
    std::erase(registry(), this);
    if (keyWindowPointer == this) keyWindowPointer = nullptr;
}

// A window whose last reference is already gone fails to lock and is left out. The sort has to be
// stable to keep creation order within a level: windows A, B and C made in that order with levels
// 0, 2 and 0 come out as A, C, B.
std::vector<Ref<UIWindow>> UIWindow::allWindows() {
    std::vector<Ref<UIWindow>> windows;
    for (UIWindow* window : registry())
        if (auto ref = std::static_pointer_cast<UIWindow>(window->weak_from_this().lock())) windows.push_back(ref);
    std::stable_sort(windows.begin(), windows.end(),
                     [](const Ref<UIWindow>& a, const Ref<UIWindow>& b) { return a->windowLevel() < b->windowLevel(); });
    return windows;
}

Ref<UIWindow> UIWindow::keyWindow() {
    return keyWindowPointer ? std::static_pointer_cast<UIWindow>(keyWindowPointer->weak_from_this().lock()) : nullptr;
}

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::makeKeyWindow() {
    if (keyWindowPointer == this) return;
    // A reference to the old window keeps it alive through its callback. The pointer moves before
    // either callback runs, so isKeyWindow already gives the new answer inside both.
    Ref<UIWindow> old = keyWindow();
    keyWindowPointer = this;
    if (old) old->resignKeyWindow();
    becomeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return keyWindowPointer == this; }

void UIWindow::setWindowLevel(UIWindowLevel level) {
    windowLevel_ = level;
    // The registry is not sorted again here, since allWindows reads the levels each time it is
    // called; only the screen has to be drawn anew.
    detail::setNeedsDisplayPass();
}

// --- First responder ------------------------------------------------------------

bool UIWindow::setFirstResponder(const Ref<UIResponder>& responder) {
    Ref<UIResponder> current = firstResponder();
    if (current == responder) return true;
    if (current) {
        // A refusal comes before anything has changed, so the current responder keeps its status
        // and no one is notified.
        if (!current->canResignFirstResponder()) return false;
        // Cleared before the callback, so a responder that asks during didResignFirstResponder
        // finds the window without one.
        firstResponder_.reset();
        current->didResignFirstResponder();
    }
    firstResponder_ = responder;
    if (responder) responder->didBecomeFirstResponder();
    // The application hears of the change once, with the old and the new responder together, after
    // both have had their own callbacks. Either may be null.
    if (UIApplication* app = UIApplication::sharedApplicationPointer()) app->firstResponderDidChange(current, responder);
    return true;
}

// Unlike setFirstResponder, this does not ask canResignFirstResponder, because a view on its way
// out of the window cannot keep the status.
void UIWindow::forceResignFirstResponder() {
    Ref<UIResponder> current = firstResponder();
    if (!current) return;
    firstResponder_.reset();
    current->didResignFirstResponder();
    if (UIApplication* app = UIApplication::sharedApplicationPointer()) app->firstResponderDidChange(current, nullptr);
}

void UIWindow::viewWillLeaveWindow(UIView& view) {
    auto* first = dynamic_cast<UIView*>(firstResponder().get());
    if (first && first->isDescendantOfView(&view)) forceResignFirstResponder();
    // The touch itself stays tracked. Its later phases find no view and reach nobody, though a
    // scroll view already panning goes on to receive them.
    if (tracking_->hitView && tracking_->hitView->isDescendantOfView(&view)) tracking_->hitView.reset();
}

Ref<UIResponder> UIWindow::nextResponder() const {
    if (UIApplication* app = UIApplication::sharedApplicationPointer())
        return std::static_pointer_cast<UIResponder>(app->weak_from_this().lock());
    return nullptr;
}

Ref<UIWindow> UIWindow::responderWindow() const {
    return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<UIWindow>(self<UIWindow>()));
}

// --- Controllers placed in the window ------------------------------------------------

Ref<UIViewController> UIWindow::contentViewController() const {
    // The front-most root controller; modal controllers placed here belong
    // to the controller that presented them.
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
        Ref<UIViewController> controller = (*it)->owningViewController();
        if (controller && !controller->parentViewController()) return controller;
    }
    return nullptr;
}

void UIWindow::didAddSubview(const Ref<UIView>& subview) {
    Ref<UIViewController> controller = subview->owningViewController();
    if (controller && !controller->parentViewController()) {
        // Both halves of the appearance run back to back, so the controller has been through the
        // whole change when this returns. Controllers with a parent are passed over here and in
        // willRemoveSubview.
        controller->beginAppearance(true, false);
        controller->endAppearance();
    }
}

void UIWindow::willRemoveSubview(const Ref<UIView>& subview) {
    Ref<UIViewController> controller = subview->owningViewController();
    if (controller && !controller->parentViewController()) {
        controller->beginAppearance(false, false);
        controller->endAppearance();
    }
}

// --- Events -------------------------------------------------------------------------

void UIWindow::sendEvent(UIEvent* event) {
    if (!event) return;
    if (event->type() == UIEventTypeMotion) {
        // Motion has no location to hit-test, so it goes to the first responder, or to the window
        // itself when there is none. Its beginning and end are reported in the same call.
        Ref<UIResponder> target = firstResponder();
        if (!target) target = self<UIWindow>();
        target->motionBegan(event->subtype(), event);
        target->motionEnded(event->subtype(), event);
        return;
    }
    UITouchSet touches = event->touchesForWindow(this);
    // The second test keeps a gesture whole: after one of two fingers lifts, the remaining one
    // still goes to deliverFingers, which knows its view and recognizers, and not to deliverTouch,
    // which never saw it begin.
    if (touches.size() > 1 || !tracking_->fingers.empty()) {
        deliverFingers(touches, event);
        return;
    }
    for (const Ref<UITouch>& touch : touches) deliverTouch(*touch, event);
}

void UIWindow::deliverFingers(const UITouchSet& touches, UIEvent* event) {
    Tracking& t = *tracking_;
    if (touches.empty()) return;
    if (t.touch) {
        // A second finger lands while one is tracked alone: the lone touch
        // ends there (cancelled) and every finger down begins anew together.
        Ref<UITouch> lone = t.touch;
        // deliverTouch acts on the phase stored in the touch, so the phase is changed for the call
        // and then put back. That call also clears the held touch, the panner and hitView. A
        // finger still down is then turned into a beginning one below, while one that has just
        // lifted keeps its ended phase.
        UITouchPhase phase = lone->phase();
        lone->setPhase(UITouchPhaseCancelled);
        deliverTouch(*lone, event);
        lone->setPhase(phase);
        for (const Ref<UITouch>& touch : touches)
            if (touch->phase() == UITouchPhaseStationary || touch->phase() == UITouchPhaseMoved)
                touch->setPhase(UITouchPhaseBegan);
    }
    UITouchSet began, moved, ended, cancelled;
    for (const Ref<UITouch>& touch : touches) {
        switch (touch->phase()) {
        case UITouchPhaseBegan: began.push_back(touch); break;
        case UITouchPhaseMoved: moved.push_back(touch); break;
        case UITouchPhaseStationary: break;
        case UITouchPhaseEnded: ended.push_back(touch); break;
        case UITouchPhaseCancelled: cancelled.push_back(touch); break;
        }
    }
    if (t.fingers.empty()) {
        // The first fingers pick the view and the recognizers watching it.
        if (began.empty()) return;
        // The first finger alone decides the view; others join it even if they land outside it.
        t.hitView = hitTest(began.front()->windowLocation(), event);
        // Collected once for the whole gesture, the hit view's recognizers first and then those of
        // each ancestor outwards. One added or enabled later waits for the next gesture.
        t.recognizers.clear();
        t.contentCancelled = false;
        for (UIView* v = t.hitView.get(); v; v = v->superviewPointer())
            for (const Ref<UIGestureRecognizer>& r : v->gestureRecognizers())
                if (r->isEnabled()) t.recognizers.push_back(r);
    }
    for (const Ref<UITouch>& touch : began) {
        touch->setTapCount(1);
        touch->setView(t.hitView);
        t.fingers.push_back(touch);
    }
    // Copies, because a callback below may take the view out of the window, which resets
    // t.hitView, and the loops must not lose what they are working on.
    Ref<UIView> hit = t.hitView;
    std::vector<Ref<UIGestureRecognizer>> recognizers = t.recognizers;
    // A view that takes one touch at a time hears of the first finger only.
    Ref<UITouch> first = t.fingers.front();
    // Narrows a set of touches to what the hit view may hear: all of it for a view with multiple
    // touch enabled, otherwise the first finger alone, or nothing if that finger is not in the
    // set.
    auto forView = [&](const UITouchSet& set) {
        if (hit && hit->isMultipleTouchEnabled()) return set;
        return std::find(set.begin(), set.end(), first) != set.end() ? UITouchSet{first} : UITouchSet{};
    };
    if (!began.empty()) {
        for (const auto& r : recognizers) r->touchesBegan(began, event);
        if (UITouchSet mine = forView(began); hit && !mine.empty()) hit->touchesBegan(mine, event);
    }
    if (!moved.empty()) {
        // The recognizers must see the move before their states are read below, so that a gesture
        // recognized by this very move already keeps it from the view.
        for (const auto& r : recognizers) r->touchesMoved(moved, event);
        bool taken = std::any_of(recognizers.begin(), recognizers.end(), [](const Ref<UIGestureRecognizer>& r) {
            return r->cancelsTouchesInView() &&
                   (r->state() == UIGestureRecognizerStateBegan || r->state() == UIGestureRecognizerStateChanged);
        });
        if (hit && !t.contentCancelled) {
            // Cancelling covers the fingers that are still as well as those that moved, since the
            // view is to hear nothing more of any of them.
            UITouchSet mine = forView(t.fingers);
            if (taken) {
                // Stays set until every finger is up, so the view is cancelled once and gets no
                // further moves or ends from this gesture.
                t.contentCancelled = true;
                std::vector<UITouchPhase> phases;
                for (const Ref<UITouch>& touch : mine) {
                    phases.push_back(touch->phase());
                    touch->setPhase(UITouchPhaseCancelled);
                }
                hit->touchesCancelled(mine, event);
                // The fingers are still down, so their real phases return once the view has read
                // the cancelled ones.
                for (size_t i = 0; i < mine.size(); ++i) mine[i]->setPhase(phases[i]);
            } else if (UITouchSet movedMine = forView(moved); !movedMine.empty()) {
                hit->touchesMoved(movedMine, event);
            }
        }
    }
    for (bool isEnd : {true, false}) {
        const UITouchSet& lifted = isEnd ? ended : cancelled;
        if (lifted.empty()) continue;
        for (const auto& r : recognizers) {
            if (isEnd) r->touchesEnded(lifted, event);
            else r->touchesCancelled(lifted, event);
        }
        if (UITouchSet mine = forView(lifted); hit && !t.contentCancelled && !mine.empty()) {
            if (isEnd) hit->touchesEnded(mine, event);
            else hit->touchesCancelled(mine, event);
        }
        std::erase_if(t.fingers, [&](const Ref<UITouch>& touch) {
            return std::find(lifted.begin(), lifted.end(), touch) != lifted.end();
        });
    }
    if (t.fingers.empty()) {
        // The last finger is up. Recognizers get ready for another gesture, and with the list of
        // fingers empty sendEvent lets the next lone touch go to deliverTouch again.
        for (const auto& r : recognizers) r->reset();
        t.recognizers.clear();
        t.hitView.reset();
        t.contentCancelled = false;
    }
}

// Follows one touch through its life. Its beginning picks the view and may hold the touch back;
// moves go to the view until a scroll view takes over; the end or cancellation goes to whichever
// has the touch and clears the tracking.
void UIWindow::deliverTouch(UITouch& touch, UIEvent* event) {
    Tracking& t = *tracking_;
    Ref<UITouch> touchRef = std::static_pointer_cast<UITouch>(touch.shared_from_this());
    UITouchSet touches{touchRef};
    CGPoint point = touch.windowLocation();

    switch (touch.phase()) {
    case UITouchPhaseBegan: {
        t.touch = touchRef;
        t.panner.reset();
        t.start = point;
        t.hitView = hitTest(point, event);
        // A tap at 10.0 seconds with count 1, followed by a touch at 10.2 five points away, gives
        // count 2. At 10.5 the gap of 0.5 is too long and the count starts again at 1.
        bool repeat = t.lastTapTime >= 0 && touch.timestamp() - t.lastTapTime < kMultiTapInterval &&
                      std::hypot(point.x - t.lastTapPoint.x, point.y - t.lastTapPoint.y) < kMultiTapDistance;
        touch.setTapCount(repeat ? t.lastTapCount + 1 : 1);
        touch.setView(t.hitView);
        if (!t.hitView) return;
        // The walk starts above the hit view, and the nearest enclosing scroll view settles the
        // matter: it refuses the touch, has it held back or lets it through at once. Those further
        // out are not asked.
        for (UIView* v = t.hitView->superviewPointer(); v; v = v->superviewPointer()) {
            auto* scroll = dynamic_cast<UIScrollView*>(v);
            if (!scroll) continue;
            if (!scroll->touchesShouldBegin(touches, event, t.hitView)) {
                // With no view left, the rest of this touch reaches no content and cannot start a
                // pan either.
                t.hitView.reset();
                return;
            }
            if (!scroll->delaysContentTouches() || !scroll->allowsScrollingFromView(*t.hitView)) break;
            holdTouch(event);
            return;
        }
        t.hitView->touchesBegan(touches, event);
        return;
    }
    case UITouchPhaseMoved:
    case UITouchPhaseStationary: {
        if (t.touch.get() != &touch) return;
        if (t.panner) {
            t.panner->panMoved(touch);
            return;
        }
        CGPoint delta{point.x - t.start.x, point.y - t.start.y};
        // Measured from where the touch began and not from the last move, so a slow drag adds up.
        // A delta of 6 and 8 has length 10 and qualifies; 6 and 6, about 8.5, does not yet.
        if (std::hypot(delta.x, delta.y) >= kPanThreshold) {
            // Looks for a scroll view from the hit view outwards. One that cannot pan in this
            // direction passes the drag to the next; one that disallows scrolling from the view,
            // or will not have its content cancelled, ends the search.
            for (UIView* v = t.hitView.get(); v; v = v->superviewPointer()) {
                auto* scroll = dynamic_cast<UIScrollView*>(v);
                if (!scroll) continue;
                if (!scroll->allowsScrollingFromView(*t.hitView)) break;
                if (!scroll->canBeginPan(delta)) continue;
                // Leave to cancel is needed only when some content has heard the touch begin: not
                // while it is held, nor when the scroll view is itself the hit view.
                if (!t.held && v != t.hitView.get() && !scroll->touchesShouldCancelInContentView(t.hitView)) break;
                t.panner = std::static_pointer_cast<UIScrollView>(scroll->shared_from_this());
                if (t.held) {
                    // The content never heard of this touch.
                    releaseHeldTouch(false);
                } else {
                    touch.setPhase(UITouchPhaseCancelled);
                    t.hitView->touchesCancelled(touches, event);
                }
                // The scroll view receives the touch as a moving one, whatever phase the content
                // was shown.
                touch.setPhase(UITouchPhaseMoved);
                touch.setView(t.panner);
                t.panner->panBegan(touch);
                return;
            }
        }
        if (t.hitView && !t.held) t.hitView->touchesMoved(touches, event);
        return;
    }
    case UITouchPhaseEnded:
    case UITouchPhaseCancelled: {
        if (t.touch.get() != &touch) return;
        if (t.held) {
            // A tap quicker than the delay: the content hears it begin now;
            // a cancelled one never reaches it.
            bool ended = touch.phase() == UITouchPhaseEnded;
            // Must come before hitView and touch are cleared below, as releaseHeldTouch needs both
            // to deliver the beginning. A tap of 0.05 seconds thus gives its view a beginning and
            // an end within this one call.
            releaseHeldTouch(ended);
            if (!ended) t.hitView.reset();
        }
        // The tracking is emptied before any callback runs, so code called from here finds the
        // window free for another touch.
        Ref<UIScrollView> panner = std::move(t.panner);
        Ref<UIView> hit = std::move(t.hitView);
        t.touch.reset();
        // Returning here also keeps a drag from being recorded as a tap.
        if (panner) {
            if (touch.phase() == UITouchPhaseEnded) panner->panEnded(touch);
            else panner->panCancelled();
            return;
        }
        if (touch.phase() == UITouchPhaseEnded) {
            t.lastTapTime = touch.timestamp();
            t.lastTapPoint = point;
            t.lastTapCount = touch.tapCount();
        }
        if (!hit) return;
        if (touch.phase() == UITouchPhaseEnded) hit->touchesEnded(touches, event);
        else hit->touchesCancelled(touches, event);
        return;
    }
    }
}

void UIWindow::holdTouch(UIEvent* event) {
    Tracking& t = *tracking_;
    t.held = true;
    // Keeps the event alive until the content is told, which may be long after sendEvent has
    // returned.
    t.heldEvent = event ? event->self<UIEvent>() : nullptr;
    Weak<UIWindow> weak = self<UIWindow>();
    t.holdTicker = detail::Animator::shared().addTicker([weak](double elapsed) {
        // Returning true keeps the ticker going and false ends it. Under the instant clock the
        // elapsed time is infinite, so the first step already ends the hold.
        if (elapsed < kContentTouchDelay) return true;
        if (auto window = weak.lock()) {
            // Cleared first, because this ticker removes itself by returning false and
            // releaseHeldTouch need not do it.
            window->tracking_->holdTicker = 0;
            window->releaseHeldTouch(true);
        }
        return false;
    }, kContentTouchDelay);
}

void UIWindow::releaseHeldTouch(bool deliver) {
    Tracking& t = *tracking_;
    if (!t.held) return;
    // Cleared before the content is called, so a second release arriving meanwhile does nothing.
    t.held = false;
    if (t.holdTicker) detail::Animator::shared().removeTicker(t.holdTicker);
    t.holdTicker = 0;
    Ref<UIEvent> event = std::move(t.heldEvent);
    if (!deliver || !t.hitView || !t.touch) return;
    // The content sees the touch as it began.
    UITouchPhase phase = t.touch->phase();
    t.touch->setPhase(UITouchPhaseBegan);
    Ref<UIView> hit = t.hitView;
    hit->touchesBegan({t.touch}, event.get());
    // The caller goes on with the real phase: deliverTouch reads it again to tell an end from a
    // cancellation.
    t.touch->setPhase(phase);
}

} // namespace zd
