// The numeric and geometric helpers every chart class rests on.
//
// Chart values are NSDecimal, so ranges, ticks and labels stay exact in
// base ten; these functions convert them to and from the built-in types,
// do their arithmetic with banker's rounding and compare them. The
// geometric helpers align points and rectangles to device pixels (so a
// one-pixel line lands on a pixel's centre), build the rounded rectangle
// that borders and masks share, and print points and rectangles.
#pragma once

#include "charts/CHDefinitions.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <string>

namespace zd {

class CGColor;
class CGContext;

// Decimal to a built-in number: truncated toward zero, saturated at the
// type's limits, 0 for not-a-number. "Long" is the platform's 32-bit long.
std::int8_t CHDecimalCharValue(const NSDecimal& value);
std::int16_t CHDecimalShortValue(const NSDecimal& value);
std::int32_t CHDecimalLongValue(const NSDecimal& value);
std::int64_t CHDecimalLongLongValue(const NSDecimal& value);
std::uint8_t CHDecimalUnsignedCharValue(const NSDecimal& value);
std::uint16_t CHDecimalUnsignedShortValue(const NSDecimal& value);
std::uint32_t CHDecimalUnsignedLongValue(const NSDecimal& value);
std::uint64_t CHDecimalUnsignedLongLongValue(const NSDecimal& value);
float CHDecimalFloatValue(const NSDecimal& value);
double CHDecimalDoubleValue(const NSDecimal& value);
// Goes through float, as chart geometry is single precision.
CGFloat CHDecimalCGFloatValue(const NSDecimal& value);

// Built-in number to decimal; integers convert exactly, floating-point
// values by their shortest text.
NSDecimal CHDecimalFromChar(std::int8_t value);
NSDecimal CHDecimalFromShort(std::int16_t value);
NSDecimal CHDecimalFromLong(std::int32_t value);
NSDecimal CHDecimalFromLongLong(std::int64_t value);
NSDecimal CHDecimalFromInteger(std::int32_t value);
NSDecimal CHDecimalFromUnsignedChar(std::uint8_t value);
NSDecimal CHDecimalFromUnsignedShort(std::uint16_t value);
NSDecimal CHDecimalFromUnsignedLong(std::uint32_t value);
NSDecimal CHDecimalFromUnsignedLongLong(std::uint64_t value);
NSDecimal CHDecimalFromUnsignedInteger(std::uint32_t value);
NSDecimal CHDecimalFromFloat(float value);
NSDecimal CHDecimalFromDouble(double value);
NSDecimal CHDecimalFromCGFloat(CGFloat value);

// Banker's rounding beyond 38 digits. Overflow, underflow and division by
// zero give not-a-number, never a wrong finite value.
NSDecimal CHDecimalAdd(const NSDecimal& a, const NSDecimal& b);
NSDecimal CHDecimalSubtract(const NSDecimal& a, const NSDecimal& b);
NSDecimal CHDecimalMultiply(const NSDecimal& a, const NSDecimal& b);
NSDecimal CHDecimalDivide(const NSDecimal& a, const NSDecimal& b);

bool CHDecimalGreaterThan(const NSDecimal& left, const NSDecimal& right);
bool CHDecimalGreaterThanOrEqualTo(const NSDecimal& left, const NSDecimal& right);
bool CHDecimalLessThan(const NSDecimal& left, const NSDecimal& right);
bool CHDecimalLessThanOrEqualTo(const NSDecimal& left, const NSDecimal& right);
bool CHDecimalEquals(const NSDecimal& left, const NSDecimal& right);

NSDecimal CHDecimalNaN();

// Number objects are Values. The decimal a number holds (exact for
// integers and decimal text; not-a-number for anything that is no number),
// and a decimal number object holding a decimal.
NSDecimal CHDecimalFromNumber(const Value& number);
Value CHDecimalNumber(const NSDecimal& value);
// The receiver when it already is a decimal number, else a decimal number
// equal to it.
Value decimalNumber(const Value& number);

CHRGBAColor CHRGBAColorFromCGColor(const CGColor& color);
CHPlotCoordinate CHOrthogonalCoordinate(CHPlotCoordinate coordinate);

CGPoint CHAlignPointToUserSpace(CGContext& context, CGPoint point);
CGRect CHAlignRectToUserSpace(CGContext& context, CGRect rect);

std::string CHStringFromPoint(CGPoint point);
std::string CHStringFromRect(CGRect rect);

// A closed rounded rectangle starting at the middle of the left edge; the
// radius is used as given (callers limit it to half the sides).
CGPath CreateRoundedRectPath(CGRect rect, CGFloat cornerRadius);
void AddRoundedRectPath(CGContext& context, CGRect rect, CGFloat cornerRadius);

// Makes the context the one text drawing reaches, and restores the previous.
void CHPushCGContext(const Ref<CGContext>& context);
void CHPopCGContext();

} // namespace zd
