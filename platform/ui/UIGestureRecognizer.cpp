/*
 * Keeps the touches of a gesture, moves through its states and calls the targets, with a
 * two-finger pinch built on top. The touch methods maintain the shared touch list, and the pinch
 * derives distance, scale and velocity from it. State changes go through setState, which sends the
 * actions, except for reset, which returns to Possible silently. The pinch therefore updates its
 * scale before changing state, so that actions read current values.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// How far apart or together two fingers move before they pinch.
constexpr CGFloat kPinchSlop = 8;
// Fingers closer than this have no meaningful distance yet.
constexpr CGFloat kMinimumDistance = 1;

} // namespace

UIGestureRecognizer::UIGestureRecognizer(UIAction action) { addTarget(std::move(action)); }

void UIGestureRecognizer::addTarget(UIAction action) {
    if (action) actions_.push_back(std::move(action));
}

void UIGestureRecognizer::removeTarget(const Object* target) {
    std::erase_if(actions_, [&](const UIAction& a) { return !target || a.hasTarget(target); });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    // The cancellation is sent before reset clears the touches, so actions can still ask for the
    // gesture's location.
    if (!enabled && (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged))
        setState(UIGestureRecognizerStateCancelled);
    if (!enabled) reset();
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    // Stored before any action runs, so that an action reads the new state from its sender.
    state_ = state;
    if (state == UIGestureRecognizerStatePossible || state == UIGestureRecognizerStateFailed) return;
    // An action may drop the last outside reference to the recognizer or change its targets; the
    // reference and the copied list keep this loop valid.
    Ref<UIGestureRecognizer> keep = self<UIGestureRecognizer>();
    std::vector<UIAction> actions = actions_;
    for (const UIAction& action : actions) action(this);
}

void UIGestureRecognizer::reset() {
    state_ = UIGestureRecognizerStatePossible;
    touches_.clear();
}

void UIGestureRecognizer::addTouches(const UITouchSet& touches) {
    // A touch already tracked is not added again, which would distort the count and the average
    // location.
    for (const Ref<UITouch>& touch : touches)
        if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) touches_.push_back(touch);
}

void UIGestureRecognizer::removeTouches(const UITouchSet& touches) {
    std::erase_if(touches_, [&](const Ref<UITouch>& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
}

// Averages the touches: (10, 20) and (30, 40) give (20, 30). With no touches the result is the
// zero point.
CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
    if (touches_.empty()) return CGPointZero;
    CGPoint sum{};
    for (const Ref<UITouch>& touch : touches_) {
        CGPoint p = touch->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / CGFloat(touches_.size()), sum.y / CGFloat(touches_.size())};
}

CGPoint UIGestureRecognizer::locationOfTouchInView(size_t index, const UIView* view) const {
    return index < touches_.size() ? touches_[index]->locationInView(view) : CGPointZero;
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) { addTouches(touches); }
void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) { removeTouches(touches); }
void UIGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent*) { removeTouches(touches); }

// --- Pinch --------------------------------------------------------------------------

CGFloat UIPinchGestureRecognizer::distance() const {
    if (touches().size() < 2) return 0;
    CGPoint a = touches()[0]->locationInView(nullptr), b = touches()[1]->locationInView(nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Picks the base that makes the present distance read as the given scale: at 200 apart,
// setScale(2) makes the base 100, so 300 apart then reads 3. With a scale of zero or less, or
// fingers too close, the base stays and only the stored value changes.
void UIPinchGestureRecognizer::setScale(CGFloat scale) {
    CGFloat d = distance();
    if (scale > 0 && d >= kMinimumDistance) base_ = d / scale;
    scale_ = scale;
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIGestureRecognizer::touchesBegan(touches, event);
    if (this->touches().size() > 2) {
        // A third finger is no pinch.
        if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
            setState(UIGestureRecognizerStateCancelled);
        else setState(UIGestureRecognizerStateFailed);
        return;
    }
    // Fingers closer than the minimum leave the base alone; after a reset it is zero, and
    // touchesMoved sets it once they part.
    if (this->touches().size() == 2 && distance() >= kMinimumDistance) startDistance_ = base_ = distance();
    lastTime_ = event ? event->timestamp() : 0;
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent* event) {
    if (touches().size() != 2 || state() == UIGestureRecognizerStateFailed) return;
    CGFloat d = distance();
    if (d < kMinimumDistance) return;
    if (base_ < kMinimumDistance) {
        // Fingers that started together (a mirrored drag) measure from
        // where they first part.
        startDistance_ = base_ = d;
        return;
    }
    double now = event ? event->timestamp() : lastTime_;
    CGFloat previous = scale_;
    CGFloat scale = d / base_;
    if (state() == UIGestureRecognizerStatePossible) {
        // With a start at 100, a distance of 107 is still ignored and 108 begins the pinch, at
        // scale 1.08 if the base is unchanged.
        if (std::fabs(d - startDistance_) < kPinchSlop) return;
        scale_ = scale;
        velocity_ = 0;
        lastTime_ = now;
        setState(UIGestureRecognizerStateBegan);
        return;
    }
    scale_ = scale;
    double dt = now - lastTime_;
    // Going from scale 1 to 1.2 in 0.1 seconds gives 2 per second. Events with equal timestamps
    // keep the last velocity, which also avoids a division by zero.
    if (dt > 0) velocity_ = CGFloat((scale_ - previous) / dt);
    lastTime_ = now;
    setState(UIGestureRecognizerStateChanged);
}

// One lifted finger is enough to end the pinch. The state changes before the base method removes
// the touches, so actions still see both fingers. Two fingers that never passed the slop fail
// instead, without an action.
void UIPinchGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    bool pinching = state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged;
    if (pinching) setState(UIGestureRecognizerStateEnded);
    else if (state() == UIGestureRecognizerStatePossible && this->touches().size() == 2) setState(UIGestureRecognizerStateFailed);
    UIGestureRecognizer::touchesEnded(touches, event);
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateCancelled);
    UIGestureRecognizer::touchesCancelled(touches, event);
}

// A zero base marks the distance as not yet measured, so the next pinch starts from its own
// fingers.
void UIPinchGestureRecognizer::reset() {
    UIGestureRecognizer::reset();
    scale_ = 1;
    velocity_ = 0;
    base_ = startDistance_ = 0;
}

} // namespace zd
