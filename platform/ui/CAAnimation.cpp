/*
 * Turns elapsed seconds into progress along the timing curve, holding at 1 once the total length
 * is reached.
 */
#include "platform/ui/CAAnimation.h"

#include "platform/graphics/CGImage.h"
#include "platform/ui/detail/Animator.h"

#include <cmath>

namespace zd {

double CAAnimation::activeDuration() const {
    double runs = repeatCount_ > 0 ? repeatCount_ : 1;
    // Infinity skips the multiplication because a zero duration times infinity would be NaN.
    return std::isinf(runs) ? runs : duration_ * runs;
}

double CAAnimation::progressAt(double elapsed) const {
    if (!(duration_ > 0) || elapsed >= activeDuration()) return 1;
    if (elapsed <= 0) return 0;
    // Duration 2, repeat count 3, elapsed 5: fmod leaves 1, so t is 0.5.
    double t = std::fmod(elapsed, duration_) / duration_;
    return detail::animationCurveValue(curve_, t);
}

Ref<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath) {
    return make<CABasicAnimation>(keyPath);
}

CATransition::CATransition() { setTimingCurve(UIViewAnimationCurveEaseInOut); }

} // namespace zd
