// The turn that lays content out in interface coordinates on the portrait
// screen: what the popup and input-view windows apply to their content.
#pragma once

#include "platform/ui/UITypes.h"

#include <numbers>

namespace zd::detail {

inline double interfaceRotationAngle(UIInterfaceOrientation orientation) {
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: return std::numbers::pi / 2;
    case UIInterfaceOrientationLandscapeLeft: return 3 * std::numbers::pi / 2;
    case UIInterfaceOrientationPortraitUpsideDown: return -std::numbers::pi;
    default: return 0;
    }
}

} // namespace zd::detail
