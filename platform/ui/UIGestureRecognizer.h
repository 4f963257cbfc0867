// UIGestureRecognizer: watches the touches of a view and its subviews and
// reports a gesture to its targets.
//
// A view keeps the recognizers added to it (addGestureRecognizer); the
// window shows each recognizer on the touched view and its ancestors every
// touch before the view gets it. A recognizer goes from Possible to Began,
// Changed... and Ended (or Cancelled, or Failed), sending its actions with
// itself as the sender at each of these steps, and is back at Possible when
// the touches have lifted. Once it has begun, the view's own touches are
// cancelled (unless cancelsTouchesInView is off).
//
// UIPinchGestureRecognizer: two fingers moving apart or together; scale is
// their distance against the distance at the start (or when setScale was
// last called), velocity its change per second.
#pragma once

#include "platform/ui/UIAction.h"
#include "platform/ui/UITouch.h"

#include <vector>

namespace zd {

class UIEvent;
class UIView;

enum UIGestureRecognizerState : int {
    UIGestureRecognizerStatePossible,
    UIGestureRecognizerStateBegan,
    UIGestureRecognizerStateChanged,
    UIGestureRecognizerStateEnded,
    UIGestureRecognizerStateCancelled,
    UIGestureRecognizerStateFailed,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded,
};

class UIGestureRecognizer : public Object {
public:
    UIGestureRecognizer() = default;
    explicit UIGestureRecognizer(UIAction action);

    void addTarget(UIAction action);
    // Removes the target's actions (all when null).
    void removeTarget(const Object* target);

    UIGestureRecognizerState state() const { return state_; }
    // The view it is attached to, if any.
    UIView* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

    // The middle of the touches (in the window when view is null).
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touches_.size(); }
    CGPoint locationOfTouchInView(size_t index, const UIView* view) const;

    // Fed by the window.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    // Back to Possible once a gesture has finished; subclasses drop their
    // own state too.
    virtual void reset();

protected:
    // Moves to a state, sending the actions for those that report.
    void setState(UIGestureRecognizerState state);
    const UITouchSet& touches() const { return touches_; }
    void addTouches(const UITouchSet& touches);
    void removeTouches(const UITouchSet& touches);

private:
    friend class UIView;
    std::vector<UIAction> actions_;
    UITouchSet touches_;
    UIView* view_ = nullptr;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    CGFloat scale() const { return scale_; }
    // Rebases the scale: from now on it reads scale × (distance / distance now).
    void setScale(CGFloat scale);
    CGFloat velocity() const { return velocity_; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    CGFloat distance() const;

    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
    // The distance at which the scale reads 1; zero until the fingers are apart.
    CGFloat base_ = 0;
    CGFloat startDistance_ = 0;
    double lastTime_ = 0;
};

} // namespace zd
