// CHPlotRange: an interval of data values, the unit of every axis, plot
// space and limit band.
//
// A range is a location and a signed length in decimals; a negative length
// runs down from the location, and every operation keeps that direction.
// Double copies of both are kept in step for drawing code that maps many
// points. Ranges are mutable values: the set operations change the
// receiver, and holders copy them when they store them.
#pragma once

#include "charts/CHDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class CHPlotRange : public Object, public NSCoding {
public:
    static Ref<CHPlotRange> plotRangeWithLocation(const NSDecimal& location, const NSDecimal& length);
    CHPlotRange();
    CHPlotRange(const NSDecimal& location, const NSDecimal& length);
    static Ref<CHPlotRange> initWithCoder(NSCoder& coder);

    // A new range with the same decimals and doubles.
    Ref<CHPlotRange> copy() const;

    const NSDecimal& location() const { return location_; }
    const NSDecimal& length() const { return length_; }
    double locationDouble() const { return locationDouble_; }
    double lengthDouble() const { return lengthDouble_; }
    void setLocation(const NSDecimal& location);
    void setLength(const NSDecimal& length);

    NSDecimal end() const;
    double endDouble() const;
    NSDecimal minLimit() const;
    double minLimitDouble() const;
    NSDecimal maxLimit() const;
    double maxLimitDouble() const;
    NSDecimal midPoint() const;
    double midPointDouble() const;

    // Both ends included.
    bool contains(const NSDecimal& number) const;
    bool containsDouble(double number) const;
    // Same location and length: the same limits in opposite directions differ.
    bool isEqualToRange(const CHPlotRange* other) const;
    CHRangePosition compareToDecimal(const NSDecimal& number) const;
    CHRangePosition compareToDouble(double number) const;
    // Decimal numbers compare exactly; other numbers by their double value.
    CHRangePosition compareToNumber(const Value& number) const;

    // Set operations keep the receiver's direction; an absent range changes nothing.
    void unionPlotRange(const CHPlotRange* other);
    void intersectionPlotRange(const CHPlotRange* other);
    // Scales the length about the midpoint.
    void expandRangeByFactor(const NSDecimal& factor);
    // Moves the location (or the end) onto the nearer limit of otherRange
    // when it lies outside; the length never changes.
    void shiftLocationToFitInRange(const CHPlotRange* otherRange);
    void shiftEndToFitInRange(const CHPlotRange* otherRange);

    // "<CHPlotRange: 0x…> {location, length}" with the current locale's
    // decimal separator (or the one given).
    std::string description() const;
    std::string description(std::string_view decimalSeparator) const;

    std::string classForCoder() const override { return "CHPlotRange"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    NSDecimal location_;
    NSDecimal length_;
    double locationDouble_ = 0;
    double lengthDouble_ = 0;
};

} // namespace zd
