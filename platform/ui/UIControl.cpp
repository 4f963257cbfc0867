/*
 * Turns the touches given to a control into control events and runs the actions registered for
 * them. The touch handlers update the inside, highlighted and tracking flags, call the tracking
 * hooks, then pass events to sendActionsForControlEvents, which picks entries from the action list
 * by event mask. Handlers that send events hold a reference to the control, since an action may
 * release the last one elsewhere.
 */
#include "platform/ui/UIControl.h"

namespace zd {

namespace {
constexpr CGFloat kTrackingSlop = 70;
}

UIControl::UIControl() : UIControl(CGRectZero) {}

UIControl::UIControl(CGRect frame) : UIView(frame) {}

void UIControl::addTarget(UIAction action, UIControlEvents events) {
    if (!action) return;
    actions_.push_back({std::move(action), events});
}

void UIControl::removeTarget(const Object* target, UIControlEvents events) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (!target || it->action.hasTarget(target)) {
            // Clears only the given events from the entry. One registered for touch down and up
            // inside stays for up inside when touch down is removed, and goes once no event is
            // left.
            it->events = static_cast<UIControlEvents>(it->events & ~unsigned(events));
            if (it->events == 0) {
                it = actions_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

bool UIControl::hasActionsForControlEvents(UIControlEvents events) const {
    for (const Entry& entry : actions_)
        if (entry.events & events) return true;
    return false;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    // Keeps the control alive until the last action returns.
    Ref<UIControl> keep = self<UIControl>();
    // Actions may add or remove actions; send those present now.
    std::vector<UIAction> toSend;
    // An entry matching several of the sent events is copied once, so it runs once. An action
    // removed by an earlier one during this send still runs.
    for (const Entry& entry : actions_)
        if (entry.events & events) toSend.push_back(entry.action);
    for (const UIAction& action : toSend) action(this);
}

void UIControl::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Sets the field directly, so an overridden setHighlighted isn't called here; the redraw and
    // layout below cover both changes.
    if (!enabled) highlighted_ = false;
    setNeedsDisplay();
    setNeedsLayout();
}

void UIControl::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
    setNeedsLayout();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
    setNeedsLayout();
}

UIControlState UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return static_cast<UIControlState>(s);
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
    horizontalAlignment_ = a;
    setNeedsLayout();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a) {
    verticalAlignment_ = a;
    setNeedsLayout();
}

bool UIControl::beginTrackingWithTouch(UITouch&, UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouch(UITouch&, UIEvent*) { return true; }
void UIControl::endTrackingWithTouch(UITouch&, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

Ref<UIView> UIControl::hitTest(CGPoint point, UIEvent* event) {
    if (!enabled_) return nullptr;
    return UIView::hitTest(point, event);
}

bool UIControl::isInsideForTracking(CGPoint point) const {
    // A negative inset grows the rectangle: a control 100 wide accepts x from -70 up to 170.
    return CGRectContainsPoint(CGRectInset(bounds(), -kTrackingSlop, -kTrackingSlop), point);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty() || !enabled_) return;
    UITouch& touch = *touches.front();
    Ref<UIControl> keep = self<UIControl>();
    touchInside_ = true;
    // A refusal only stops the later tracking hooks; the highlight and the events go on.
    tracking_ = beginTrackingWithTouch(touch, event);
    setHighlighted(true);
    // A repeated tap sends both events in one call, so an action registered for both runs once.
    sendActionsForControlEvents(touch.tapCount() > 1 ? UIControlEventTouchDown | UIControlEventTouchDownRepeat
                                                     : UIControlEventTouchDown);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty() || !enabled_) return;
    UITouch& touch = *touches.front();
    Ref<UIControl> keep = self<UIControl>();
    // Read before the new position overwrites it, as exit and enter are the differences between
    // the two.
    bool wasInside = touchInside_;
    touchInside_ = isInsideForTracking(touch.locationInView(this));
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
    if (wasInside && !touchInside_) sendActionsForControlEvents(UIControlEventTouchDragExit);
    else if (!wasInside && touchInside_) sendActionsForControlEvents(UIControlEventTouchDragEnter);
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return;
    UITouch& touch = *touches.front();
    Ref<UIControl> keep = self<UIControl>();
    touchInside_ = isInsideForTracking(touch.locationInView(this));
    // Highlight and tracking are cleared before the actions run, so an action sees the control
    // already released.
    setHighlighted(false);
    if (tracking_) endTrackingWithTouch(touch, event);
    tracking_ = false;
    // A control disabled during the touch still gets its end hook but sends no up event.
    if (!enabled_) return;
    sendActionsForControlEvents(touchInside_ ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
    touchInside_ = false;
}

void UIControl::touchesCancelled(const UITouchSet&, UIEvent* event) {
    Ref<UIControl> keep = self<UIControl>();
    // Needs no touch and no enabled check: state is reset first, then the cancel event goes out
    // even from a disabled control.
    setHighlighted(false);
    if (tracking_) cancelTrackingWithEvent(event);
    tracking_ = false;
    touchInside_ = false;
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

} // namespace zd
