// LTRecursiveProgress: one overall progress made of nested sub-ranges.
//
// A task that reports its own progress from 0 to 1 gets a child covering a
// slice of its parent's range; the child maps each report into that slice
// and passes it up, so a chain of nested tasks drives one value that the
// root hands to its delegate. Values are not clamped. A child does not keep
// its parent alive: once the parent is gone the child reports nothing.
#pragma once

#include "platform/foundation/Object.h"

namespace zd {

class LTRecursiveProgressDelegate {
public:
    virtual ~LTRecursiveProgressDelegate() = default;
    virtual void didSetProgress(float /*progress*/) {}
};

class LTRecursiveProgress : public Object {
public:
    // A root covering 0 to 1 that reports to the delegate (not held).
    explicit LTRecursiveProgress(Weak<LTRecursiveProgressDelegate> delegate);
    // A child covering first to last of the parent's range (not held).
    LTRecursiveProgress(const Ref<LTRecursiveProgress>& parent, float firstPercent, float lastPercent);

    static Ref<LTRecursiveProgress> progressWithDelegate(Weak<LTRecursiveProgressDelegate> delegate);
    static Ref<LTRecursiveProgress> progressWithParent(const Ref<LTRecursiveProgress>& parent, float firstPercent,
                                                       float lastPercent);

    Ref<LTRecursiveProgressDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<LTRecursiveProgressDelegate> delegate) { delegate_ = std::move(delegate); }
    float firstPercent() const { return firstPercent_; }
    void setFirstPercent(float percent) { firstPercent_ = percent; }
    float lastPercent() const { return lastPercent_; }
    void setLastPercent(float percent) { lastPercent_ = percent; }
    float percentWidth() const { return lastPercent_ - firstPercent_; }

    // Only ever set: reading it answers 0.
    float percent() const { return 0; }
    void setPercent(float percent);

private:
    Weak<LTRecursiveProgressDelegate> delegate_;
    Weak<LTRecursiveProgress> parent_;
    bool isChild_ = false;
    float firstPercent_ = 0;
    float lastPercent_ = 1;
};

} // namespace zd
