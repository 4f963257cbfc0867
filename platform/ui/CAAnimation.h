// CAAnimation and its kinds: changes a layer shows over time without
// changing its model values.
//
// CABasicAnimation moves one property between two values: the key paths
// understood are "transform.rotation.z" (also "transform.rotation"),
// "transform.scale", "opacity", "position.x" and "position.y". CATransition
// replaces the layer's look as it was when the transition was added with
// its look as it is now, by a fade or by pushing, moving in or revealing
// from a side. Both play on the application's animation clock; the stop
// handler hears whether an animation ran to its end.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UITypes.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace zd {

class CGImage;

// A repeat count that repeats until the animation is removed.
inline constexpr double kCARepeatForever = std::numeric_limits<double>::infinity();

class CAAnimation : public Object {
public:
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    // Seconds after adding before it starts.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double seconds) { beginTime_ = seconds; }
    // Number of runs; infinity repeats until removed. Zero means one.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    UIViewAnimationCurve timingCurve() const { return curve_; }
    void setTimingCurve(UIViewAnimationCurve curve) { curve_ = curve; }
    using StopHandler = std::function<void(bool finished)>;
    void setDidStop(StopHandler handler) { didStop_ = std::move(handler); }
    const StopHandler& didStop() const { return didStop_; }

    // The whole length (duration × runs); infinity when repeating forever.
    double activeDuration() const;
    // Progress 0...1 of the current run at seconds since it began,
    // through the timing curve.
    double progressAt(double elapsed) const;

private:
    double duration_ = 0.25;
    double beginTime_ = 0;
    double repeatCount_ = 0;
    bool removedOnCompletion_ = true;
    UIViewAnimationCurve curve_ = UIViewAnimationCurveLinear;
    StopHandler didStop_;
};

class CABasicAnimation : public CAAnimation {
public:
    explicit CABasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}
    static Ref<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);

    const std::string& keyPath() const { return keyPath_; }
    // Unset ends take the layer's own value (a rotation's is 0).
    std::optional<double> fromValue() const { return from_; }
    void setFromValue(std::optional<double> value) { from_ = value; }
    std::optional<double> toValue() const { return to_; }
    void setToValue(std::optional<double> value) { to_ = value; }

private:
    std::string keyPath_;
    std::optional<double> from_;
    std::optional<double> to_;
};

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";

class CATransition : public CAAnimation {
public:
    CATransition();
    static Ref<CATransition> animation() { return make<CATransition>(); }

    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    // The side the new look comes from; empty is from the right.
    const std::string& subtype() const { return subtype_; }
    void setSubtype(std::string subtype) { subtype_ = std::move(subtype); }

    // Set by the layer when the transition is added: its look until then.
    const Ref<CGImage>& snapshot() const { return snapshot_; }
    CGFloat snapshotScale() const { return snapshotScale_; }
    void setSnapshot(Ref<CGImage> image, CGFloat scale) {
        snapshot_ = std::move(image);
        snapshotScale_ = scale;
    }

private:
    std::string type_ = kCATransitionFade;
    std::string subtype_;
    Ref<CGImage> snapshot_;
    CGFloat snapshotScale_ = 1;
};

} // namespace zd
