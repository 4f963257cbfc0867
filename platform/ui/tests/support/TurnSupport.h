// What the tests of turning screens share: a screen that turns with the
// device, to lay a tested controller over, and a check that one rectangle
// lies whole within another.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/UIViewController.h"

namespace zd::test {

class TurningRoot : public UIViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
};

inline bool liesWithin(CGRect outer, CGRect inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

} // namespace zd::test
