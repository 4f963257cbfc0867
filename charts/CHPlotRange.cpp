/*
 * Implements a range as a location and a signed length, held both as exact decimals and as doubles
 * derived from them. The setters keep the two forms in step, and other changes go through them.
 * The limits sort out the sign of the length, and containment, comparison, union and intersection
 * are built on those limits.
 */
#include "charts/CHPlotRange.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHUtilities.h"
#include "platform/foundation/Log.h"

#include <cmath>

namespace zd {

namespace {

// registerClass is called for its effect; the comma expression then gives the constant its value,
// true.
const bool registered = (NSCoder::registerClass("CHPlotRange", [](NSCoder& coder) -> Ref<Object> {
                             return CHPlotRange::initWithCoder(coder);
                         }),
                         true);

} // namespace

Ref<CHPlotRange> CHPlotRange::plotRangeWithLocation(const NSDecimal& location, const NSDecimal& length) {
    return make<CHPlotRange>(location, length);
}

CHPlotRange::CHPlotRange() : CHPlotRange(NSDecimalZero(), NSDecimalZero()) {}

CHPlotRange::CHPlotRange(const NSDecimal& location, const NSDecimal& length) {
    (void)registered;
    // The fields start at zero, so zero arguments leave the doubles at 0 too.
    setLocation(location);
    setLength(length);
}

Ref<CHPlotRange> CHPlotRange::initWithCoder(NSCoder& coder) {
    auto range = make<CHPlotRange>();
    // Only the decimals are archived; the setters work out the doubles again.
    range->setLocation(decodeDecimalForKey(coder, "CHPlotRange.location"));
    range->setLength(decodeDecimalForKey(coder, "CHPlotRange.length"));
    return range;
}

void CHPlotRange::encodeWithCoder(NSCoder& coder) const {
    encodeDecimal(coder, location_, "CHPlotRange.location");
    encodeDecimal(coder, length_, "CHPlotRange.length");
}

Ref<CHPlotRange> CHPlotRange::copy() const {
    auto range = make<CHPlotRange>();
    range->location_ = location_;
    range->length_ = length_;
    range->locationDouble_ = locationDouble_;
    range->lengthDouble_ = lengthDouble_;
    return range;
}

// The double is converted only when the decimal changes, so a new way of changing location_ has to
// refresh locationDouble_ too.
void CHPlotRange::setLocation(const NSDecimal& location) {
    if (CHDecimalEquals(location_, location)) return;
    location_ = location;
    locationDouble_ = CHDecimalDoubleValue(location);
}

void CHPlotRange::setLength(const NSDecimal& length) {
    if (CHDecimalEquals(length_, length)) return;
    length_ = length;
    lengthDouble_ = CHDecimalDoubleValue(length);
}

NSDecimal CHPlotRange::end() const { return CHDecimalAdd(location_, length_); }
double CHPlotRange::endDouble() const { return locationDouble_ + lengthDouble_; }

// A negative length runs downwards from the location: {10, -4} ends at 6, so its lower limit is 6
// and its upper limit 10.
NSDecimal CHPlotRange::minLimit() const {
    return CHDecimalLessThan(length_, NSDecimalZero()) ? end() : location_;
}

// A NaN length is left out of the sum, so the limit is then the location itself.
double CHPlotRange::minLimitDouble() const {
    return (lengthDouble_ >= 0 || std::isnan(lengthDouble_)) ? locationDouble_ : locationDouble_ + lengthDouble_;
}

NSDecimal CHPlotRange::maxLimit() const {
    return CHDecimalGreaterThan(length_, NSDecimalZero()) ? end() : location_;
}

double CHPlotRange::maxLimitDouble() const {
    return (lengthDouble_ <= 0 || std::isnan(lengthDouble_)) ? locationDouble_ : locationDouble_ + lengthDouble_;
}

NSDecimal CHPlotRange::midPoint() const {
    return CHDecimalAdd(location_, CHDecimalDivide(length_, CHDecimalFromInteger(2)));
}

// fma computes half the length plus the location with a single rounding.
double CHPlotRange::midPointDouble() const { return std::fma(0.5, lengthDouble_, locationDouble_); }

// Both limits belong to the range, so a range of length zero still contains its location.
bool CHPlotRange::contains(const NSDecimal& number) const {
    return CHDecimalGreaterThanOrEqualTo(number, minLimit()) && CHDecimalLessThanOrEqualTo(number, maxLimit());
}

bool CHPlotRange::containsDouble(double number) const {
    double minimum = minLimitDouble();
    // A NaN number or lower limit is never contained.
    if (std::isnan(minimum) || std::isnan(number) || minimum > number) return false;
    return maxLimitDouble() >= number;
}

// Direction counts: {0, 10} and {10, -10} cover the same numbers but are not equal.
bool CHPlotRange::isEqualToRange(const CHPlotRange* other) const {
    if (!other) return false;
    return CHDecimalEquals(location_, other->location_) && CHDecimalEquals(length_, other->length_);
}

CHRangePosition CHPlotRange::compareToDecimal(const NSDecimal& number) const {
    if (contains(number)) return CHRangePosition::Inside;
    return CHDecimalLessThan(number, minLimit()) ? CHRangePosition::Below : CHRangePosition::Above;
}

// NaN fails both comparisons and so gives Inside, whereas containsDouble returns false for it.
CHRangePosition CHPlotRange::compareToDouble(double number) const {
    if (minLimitDouble() > number) return CHRangePosition::Below;
    if (maxLimitDouble() < number) return CHRangePosition::Above;
    return CHRangePosition::Inside;
}

CHRangePosition CHPlotRange::compareToNumber(const Value& number) const {
    // Decimals are compared exactly; other numbers go through the rounded doubles.
    if (number.isDecimal()) return compareToDecimal(CHDecimalFromNumber(number));
    return compareToDouble(number.doubleValue());
}

void CHPlotRange::unionPlotRange(const CHPlotRange* other) {
    if (!other) return;
    // All four limits are read before any setter runs, because setLocation moves this range's own
    // limits.
    NSDecimal min1 = minLimit(), min2 = other->minLimit();
    NSDecimal max1 = maxLimit(), max2 = other->maxLimit();
    NSDecimal newMin = CHDecimalLessThan(min1, min2) ? min1 : min2;
    NSDecimal newMax = CHDecimalGreaterThan(max1, max2) ? max1 : max2;
    // The range keeps its direction, and a gap between the two is covered as well. {10, -4} joined
    // with {0, 3} spans 0 to 10 and becomes {10, -10}.
    if (CHDecimalGreaterThanOrEqualTo(length_, NSDecimalZero())) {
        setLocation(newMin);
        setLength(CHDecimalSubtract(newMax, newMin));
    } else {
        setLocation(newMax);
        setLength(CHDecimalSubtract(newMin, newMax));
    }
}

void CHPlotRange::intersectionPlotRange(const CHPlotRange* other) {
    if (!other) return;
    NSDecimal min1 = minLimit(), min2 = other->minLimit();
    NSDecimal max1 = maxLimit(), max2 = other->maxLimit();
    NSDecimal newMin = CHDecimalGreaterThan(min1, min2) ? min1 : min2;
    NSDecimal newMax = CHDecimalLessThan(max1, max2) ? max1 : max2;
    // Ranges that only touch still meet: {0, 5} and {5, 5} give {5, 0}.
    if (CHDecimalGreaterThanOrEqualTo(newMax, newMin)) {
        if (CHDecimalGreaterThanOrEqualTo(length_, NSDecimalZero())) {
            setLocation(newMin);
            setLength(CHDecimalSubtract(newMax, newMin));
        } else {
            setLocation(newMax);
            setLength(CHDecimalSubtract(newMin, newMax));
        }
    } else {
        // With no overlap the location stays where it was and only the length becomes zero.
        setLength(NSDecimalZero());
    }
}

void CHPlotRange::expandRangeByFactor(const NSDecimal& factor) {
    NSDecimal newLength = CHDecimalMultiply(length_, factor);
    NSDecimal shift = CHDecimalDivide(CHDecimalSubtract(length_, newLength), CHDecimalFromInteger(2));
    setLocation(CHDecimalAdd(location_, shift));
    setLength(newLength);
}

// Moves only the location to the nearest limit and keeps the length, so the end may still lie
// outside: {12, 5} fitted to {0, 10} becomes {10, 5}.
void CHPlotRange::shiftLocationToFitInRange(const CHPlotRange* otherRange) {
    CHParameterAssert(otherRange);
    switch (otherRange->compareToNumber(CHDecimalNumber(location_))) {
    case CHRangePosition::Above: setLocation(otherRange->maxLimit()); break;
    case CHRangePosition::Below: setLocation(otherRange->minLimit()); break;
    case CHRangePosition::Inside: break;
    }
}

// Moves the whole range so that its end lands on the nearest limit: {8, 5} ends at 13, so fitting
// it to {0, 10} gives {5, 5}. The start may then lie outside.
void CHPlotRange::shiftEndToFitInRange(const CHPlotRange* otherRange) {
    CHParameterAssert(otherRange);
    switch (otherRange->compareToNumber(CHDecimalNumber(end()))) {
    case CHRangePosition::Above: setLocation(CHDecimalSubtract(otherRange->maxLimit(), length_)); break;
    case CHRangePosition::Below: setLocation(CHDecimalSubtract(otherRange->minLimit(), length_)); break;
    case CHRangePosition::Inside: break;
    }
}

// The text varies with the current locale; pass a separator for a fixed form.
std::string CHPlotRange::description() const { return description(NSDecimalSeparatorForCurrentLocale()); }

std::string CHPlotRange::description(std::string_view decimalSeparator) const {
    return format("<<CHPlotRange: %p> {%s, %s}>", static_cast<const void*>(this),
                  NSDecimalString(location_, decimalSeparator).c_str(),
                  NSDecimalString(length_, decimalSeparator).c_str());
}

} // namespace zd
