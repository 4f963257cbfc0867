// UIControl: a view that turns touches into actions.
//
// A control tracks a touch from down to up, keeps its highlighted, selected
// and enabled states, and sends the actions registered for each control
// event (touch down, up inside, value changed...) to their targets. A
// disabled control takes no touches. Subclasses draw by state and add their
// own events; sendActionsForControlEvents sends them by hand.
#pragma once

#include "platform/ui/UIAction.h"
#include "platform/ui/UIView.h"

#include <vector>

namespace zd {

class UIControl : public UIView {
public:
    UIControl();
    explicit UIControl(CGRect frame);

    void addTarget(UIAction action, UIControlEvents events);
    // Removes the target's actions for the events (all targets when null).
    void removeTarget(const Object* target, UIControlEvents events);
    // Sends every action registered for any of the events, in the order
    // they were added.
    void sendActionsForControlEvents(UIControlEvents events);
    bool hasActionsForControlEvents(UIControlEvents events) const;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    UIControlState state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

    // Tracking hooks; the defaults keep tracking.
    virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual void endTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual void cancelTrackingWithEvent(UIEvent* event);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    Ref<UIView> hitTest(CGPoint point, UIEvent* event) override;

private:
    struct Entry {
        UIAction action;
        UIControlEvents events;
    };
    // A touch may stray this far outside and still count as inside, as a
    // finger does.
    bool isInsideForTracking(CGPoint point) const;

    std::vector<Entry> actions_;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

} // namespace zd
