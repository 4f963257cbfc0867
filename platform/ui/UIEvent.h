// UIEvent: what the window delivers with a batch of touches or a motion.
//
// A touch event carries every touch currently on the screen (this front end
// makes one at a time); a motion event carries the shake subtype.
#pragma once

#include "platform/ui/UITouch.h"
#include "platform/ui/UITypes.h"

namespace zd {

class UIEvent : public Object {
public:
    UIEvent(UIEventType type, UIEventSubtype subtype, double timestamp)
        : type_(type), subtype_(subtype), timestamp_(timestamp) {}

    UIEventType type() const { return type_; }
    UIEventSubtype subtype() const { return subtype_; }
    double timestamp() const { return timestamp_; }

    const UITouchSet& allTouches() const { return touches_; }
    UITouchSet touchesForView(const UIView* view) const;
    UITouchSet touchesForWindow(const UIWindow* window) const;

    void setTouches(UITouchSet touches) { touches_ = std::move(touches); }

private:
    UIEventType type_;
    UIEventSubtype subtype_;
    double timestamp_;
    UITouchSet touches_;
};

} // namespace zd
