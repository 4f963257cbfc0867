// CHConstraints: a position between a lower and an upper bound.
//
// A constraint sits a fixed distance above the lower bound, a fixed
// distance below the upper bound, or a fraction of the way between them.
// A floating axis places itself in the plot area with one, and an
// annotation places its content against its anchor layer with one per
// direction. The public class only makes and decodes constraints; the two
// kinds do the work and archive themselves under the public class name.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace zd {

class CHConstraints : public Object, public NSCoding {
public:
    static Ref<CHConstraints> constraintWithLowerOffset(CGFloat offset);
    static Ref<CHConstraints> constraintWithUpperOffset(CGFloat offset);
    static Ref<CHConstraints> constraintWithRelativeOffset(CGFloat offset);
    // The kind is chosen by the keys the archive holds; with neither kind's
    // keys, an abstract constraint whose position is NaN.
    static Ref<CHConstraints> initWithCoder(NSCoder& coder);

    // Raises when lowerBound > upperBound or either is NaN.
    virtual CGFloat positionForLowerBound(CGFloat lowerBound, CGFloat upperBound) const;
    // Same kind and equal values; NaN offsets are never equal.
    virtual bool isEqualToConstraint(const CHConstraints* other) const;
    // nullptr for the abstract constraint.
    virtual Ref<CHConstraints> copy() const;

    std::string classForCoder() const override { return "CHConstraints"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    static void checkBounds(CGFloat lowerBound, CGFloat upperBound);
};

// Measured up from the lower bound, or down from the upper one.
class CHConstraintsFixed final : public CHConstraints {
public:
    CHConstraintsFixed(CGFloat offset, bool isFixedToLower) : offset_(offset), isFixedToLower_(isFixedToLower) {}

    CGFloat offset() const { return offset_; }
    void setOffset(CGFloat offset) { offset_ = offset; }
    bool isFixedToLower() const { return isFixedToLower_; }
    void setIsFixedToLower(bool fixedToLower) { isFixedToLower_ = fixedToLower; }

    CGFloat positionForLowerBound(CGFloat lowerBound, CGFloat upperBound) const override;
    bool isEqualToConstraint(const CHConstraints* other) const override;
    Ref<CHConstraints> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGFloat offset_;
    bool isFixedToLower_;
};

// A fraction of the way from the lower bound (0) to the upper one (1);
// values outside 0…1 lie outside the bounds.
class CHConstraintsRelative final : public CHConstraints {
public:
    explicit CHConstraintsRelative(CGFloat offset) : offset_(offset) {}

    CGFloat offset() const { return offset_; }
    void setOffset(CGFloat offset) { offset_ = offset; }

    CGFloat positionForLowerBound(CGFloat lowerBound, CGFloat upperBound) const override;
    bool isEqualToConstraint(const CHConstraints* other) const override;
    Ref<CHConstraints> copy() const override;
    void encodeWithCoder(NSCoder& coder) const override;

private:
    CGFloat offset_;
};

} // namespace zd
