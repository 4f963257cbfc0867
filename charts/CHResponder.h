// CHResponder: how pointer events reach the parts of a chart.
//
// The graph offers each down, dragged, up or cancelled event to its plots,
// axis set, plot area frame and plot spaces in turn; each part answers
// whether it handled the event, and the first that does ends the round.
// Points are in the receiver's coordinates. The defaults handle nothing.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class UIEvent;

class CHResponder {
public:
    virtual ~CHResponder() = default;
    virtual bool pointingDeviceDownEvent(UIEvent* /*event*/, CGPoint /*point*/) { return false; }
    virtual bool pointingDeviceUpEvent(UIEvent* /*event*/, CGPoint /*point*/) { return false; }
    virtual bool pointingDeviceDraggedEvent(UIEvent* /*event*/, CGPoint /*point*/) { return false; }
    virtual bool pointingDeviceCancelledEvent(UIEvent* /*event*/) { return false; }
    virtual bool recognizerAtPointWithScale(Object* /*recognizer*/, CGPoint /*point*/, CGFloat /*scale*/) { return false; }
};

} // namespace zd
