/*
 * Passes a report up the chain by calling setPercent on each parent in turn, until the root gives
 * the result to its delegate.
 */
#include "lattice/views/LTRecursiveProgress.h"

#include "platform/foundation/Log.h"

namespace zd {

LTRecursiveProgress::LTRecursiveProgress(Weak<LTRecursiveProgressDelegate> delegate) : delegate_(std::move(delegate)) {}

LTRecursiveProgress::LTRecursiveProgress(const Ref<LTRecursiveProgress>& parent, float firstPercent, float lastPercent)
    : parent_(parent), isChild_(true), firstPercent_(firstPercent), lastPercent_(lastPercent) {}

Ref<LTRecursiveProgress> LTRecursiveProgress::progressWithDelegate(Weak<LTRecursiveProgressDelegate> delegate) {
    return make<LTRecursiveProgress>(std::move(delegate));
}

Ref<LTRecursiveProgress> LTRecursiveProgress::progressWithParent(const Ref<LTRecursiveProgress>& parent,
                                                                 float firstPercent, float lastPercent) {
    return make<LTRecursiveProgress>(parent, firstPercent, lastPercent);
}

void LTRecursiveProgress::setPercent(float percent) {
    // A child covering 0.5 to 1 turns 0.5 into 0.75; a parent covering 0 to 0.5 then turns that
    // into 0.375 for the level above.
    const float value = firstPercent_ + percentWidth() * percent;
    // The flag tells a root from a child whose parent has gone, as parent_ yields nothing in both
    // cases.
    if (!isChild_) {
        if (Ref<LTRecursiveProgressDelegate> delegate = delegate_.lock()) delegate->didSetProgress(value);
        return;
    }
    if (Ref<LTRecursiveProgress> parent = parent_.lock()) {
        parent->setPercent(value);
        return;
    }
    // The task that owned the parent has finished or been dropped; its
    // progress is nobody's to show any more.
    zlog("LTRecursiveProgress: progress %g reported after its parent went away", static_cast<double>(value));
}

} // namespace zd
