// NSDecimal: the platform's exact base-ten number.
//
// A decimal is a mantissa of up to 38 decimal digits (eight 16-bit words),
// a signed 8-bit power of ten and a sign, packed into the platform's 20-byte
// record so that buffers of decimals have a fixed layout. Results are exact
// whenever they fit in 38 digits and are rounded in the caller's mode
// otherwise. A length of 0 with the sign set is the not-a-number; every
// operation on it, and every overflow, underflow and division by zero, gives
// it back instead of a wrong finite number, and reports why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

struct NSDecimal {
    signed int exponent : 8 = 0;
    unsigned int length : 4 = 0;     // mantissa words in use, 0 to 8
    unsigned int isNegative : 1 = 0;
    unsigned int isCompact : 1 = 0;
    unsigned int reserved : 18 = 0;
    std::uint16_t mantissa[8] = {};  // least significant word first
};
static_assert(sizeof(NSDecimal) == 20, "a decimal sample is 20 bytes");

enum class NSRoundingMode {
    Plain = 0,    // half away from zero
    Down = 1,     // towards negative infinity
    Up = 2,       // towards positive infinity
    Bankers = 3,  // half to even
};

enum class NSCalculationError { NoError = 0, LossOfPrecision, Underflow, Overflow, DivideByZero };

enum class NSComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

inline constexpr int NSDecimalMaxDigits = 38;

NSDecimal NSDecimalZero();
NSDecimal NSDecimalNotANumber();
bool NSDecimalIsNotANumber(const NSDecimal& value);

NSCalculationError NSDecimalAdd(NSDecimal* result, const NSDecimal& left, const NSDecimal& right, NSRoundingMode mode);
NSCalculationError NSDecimalSubtract(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                     NSRoundingMode mode);
NSCalculationError NSDecimalMultiply(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                     NSRoundingMode mode);
NSCalculationError NSDecimalDivide(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                   NSRoundingMode mode);
// Rounds to at most `scale` digits after the decimal point (a negative scale
// rounds to tens, hundreds and so on).
void NSDecimalRound(NSDecimal* result, const NSDecimal& value, int scale, NSRoundingMode mode);

// Not-a-number orders below every number and equal to itself, so sorting
// and range tests stay consistent.
NSComparisonResult NSDecimalCompare(const NSDecimal& left, const NSDecimal& right);

NSDecimal NSDecimalFromInt64(std::int64_t value);
NSDecimal NSDecimalFromUInt64(std::uint64_t value);
// The shortest text that reads back as the same double (or float); NaN and
// the infinities give not-a-number.
NSDecimal NSDecimalFromDouble(double value);
NSDecimal NSDecimalFromFloat(float value);

// Truncated toward zero, saturated at the type's limits; not-a-number gives 0.
std::int64_t NSDecimalInt64Value(const NSDecimal& value);
std::uint64_t NSDecimalUInt64Value(const NSDecimal& value);
// The nearest double; not-a-number gives NaN.
double NSDecimalDoubleValue(const NSDecimal& value);

// Plain notation ("-12.5", "0.001", "1200"), "NaN" for not-a-number, with
// the given decimal separator.
std::string NSDecimalString(const NSDecimal& value, std::string_view decimalSeparator = ".");
// Reads "[+-]digits[.digits][e[+-]digits]" and "NaN"; more than 38 digits
// are rounded half to even. nullopt for other text or a number out of range.
std::optional<NSDecimal> NSDecimalFromString(std::string_view text);

// The decimal separator of the current locale (LC_NUMERIC, LC_ALL, LANG).
std::string NSDecimalSeparatorForCurrentLocale();

} // namespace zd
