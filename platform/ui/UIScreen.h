// UIScreen: the display the windows are shown on.
//
// Bounds are in points and always portrait; the scale maps points to pixels
// (1 or 2). The application frame is the part the status bar leaves free,
// in the same portrait coordinates, for the current status-bar orientation.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class UIScreen : public Object {
public:
    static Ref<UIScreen> mainScreen();

    CGRect bounds() const;
    CGRect applicationFrame() const;
    CGFloat scale() const;
};

} // namespace zd
