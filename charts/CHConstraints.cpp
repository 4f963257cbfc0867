/*
 * Turns a pair of bounds into a position, by a fixed offset from one bound or by a fraction of the
 * distance between them. The factory methods pick the concrete kind, and each kind archives itself
 * under keys of its own. Decoding goes through the public class, which looks for those keys and
 * calls the matching factory again.
 */
#include "charts/CHConstraints.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"

#include <cmath>

namespace zd {

namespace {

// The archive keys keep the names the kinds have always been stored under.
constexpr const char* FixedOffsetKey = "_CHConstraintsFixed.offset";
constexpr const char* FixedToLowerKey = "_CHConstraintsFixed.isFixedToLower";
constexpr const char* RelativeOffsetKey = "_CHConstraintsRelative.offset";

const bool registered = (NSCoder::registerClass("CHConstraints", [](NSCoder& coder) -> Ref<Object> {
                             return CHConstraints::initWithCoder(coder);
                         }),
                         true);

} // namespace

Ref<CHConstraints> CHConstraints::constraintWithLowerOffset(CGFloat offset) {
    (void)registered;
    return make<CHConstraintsFixed>(offset, true);
}

Ref<CHConstraints> CHConstraints::constraintWithUpperOffset(CGFloat offset) {
    return make<CHConstraintsFixed>(offset, false);
}

Ref<CHConstraints> CHConstraints::constraintWithRelativeOffset(CGFloat offset) {
    return make<CHConstraintsRelative>(offset);
}

Ref<CHConstraints> CHConstraints::initWithCoder(NSCoder& coder) {
    // The presence of the offset key selects the kind, so each kind must write its offset even
    // when it is 0. If both kinds' keys were present, the fixed one would win.
    if (coder.containsValueForKey(FixedOffsetKey)) {
        CGFloat offset = decodeCGFloatForKey(coder, FixedOffsetKey);
        return coder.decodeBool(FixedToLowerKey) ? constraintWithLowerOffset(offset)
                                                 : constraintWithUpperOffset(offset);
    }
    if (coder.containsValueForKey(RelativeOffsetKey))
        return constraintWithRelativeOffset(decodeCGFloatForKey(coder, RelativeOffsetKey));
    return make<CHConstraints>();
}

void CHConstraints::checkBounds(CGFloat lowerBound, CGFloat upperBound) {
    // The negated comparison also catches NaN, which makes any <= false; equal bounds pass.
    if (!(lowerBound <= upperBound))
        CHRaise(NSInternalInconsistencyException, "lowerBound must be less than or equal to upperBound");
}

CGFloat CHConstraints::positionForLowerBound(CGFloat, CGFloat) const { return NAN; }
// The abstract constraint has no values to compare, so it equals only itself.
bool CHConstraints::isEqualToConstraint(const CHConstraints* other) const { return other == this; }
Ref<CHConstraints> CHConstraints::copy() const { return nullptr; }
void CHConstraints::encodeWithCoder(NSCoder&) const {}

CGFloat CHConstraintsFixed::positionForLowerBound(CGFloat lowerBound, CGFloat upperBound) const {
    checkBounds(lowerBound, upperBound);
    // With bounds 10 and 110 and an offset of 20, this gives 30 from the lower bound or 90 from
    // the upper. The result is not clamped, so an offset above 100 lands beyond the opposite
    // bound.
    return isFixedToLower_ ? lowerBound + offset_ : upperBound - offset_;
}

bool CHConstraintsFixed::isEqualToConstraint(const CHConstraints* other) const {
    // The cast gives nullptr for another kind and for a null argument, so both compare unequal.
    auto* fixed = dynamic_cast<const CHConstraintsFixed*>(other);
    return fixed && fixed->offset_ == offset_ && fixed->isFixedToLower_ == isFixedToLower_;
}

Ref<CHConstraints> CHConstraintsFixed::copy() const { return make<CHConstraintsFixed>(offset_, isFixedToLower_); }

void CHConstraintsFixed::encodeWithCoder(NSCoder& coder) const {
    encodeCGFloat(coder, offset_, FixedOffsetKey);
    coder.encodeBool(isFixedToLower_, FixedToLowerKey);
}

CGFloat CHConstraintsRelative::positionForLowerBound(CGFloat lowerBound, CGFloat upperBound) const {
    checkBounds(lowerBound, upperBound);
    // Chart geometry is single precision: one fused multiply-add in float.
    float lower = static_cast<float>(lowerBound), upper = static_cast<float>(upperBound);
    // With bounds 10 and 110 and an offset of 0.25, this is 0.25 × 100 + 10 = 35. The fused form
    // rounds once, so splitting it into a multiply and an add can change the last bit.
    return std::fmaf(static_cast<float>(offset_), upper - lower, lower);
}

bool CHConstraintsRelative::isEqualToConstraint(const CHConstraints* other) const {
    auto* relative = dynamic_cast<const CHConstraintsRelative*>(other);
    return relative && relative->offset_ == offset_;
}

Ref<CHConstraints> CHConstraintsRelative::copy() const { return make<CHConstraintsRelative>(offset_); }

void CHConstraintsRelative::encodeWithCoder(NSCoder& coder) const { encodeCGFloat(coder, offset_, RelativeOffsetKey); }

} // namespace zd
