/*
 * Does decimal arithmetic, comparison, rounding and conversion on integer mantissas, so that
 * decimal fractions stay exact up to 38 digits. The arithmetic functions take their operands apart
 * with unpack(), work in 256 bits where 128 are too few, and pass the outcome to finish(), which
 * rounds it, checks the exponent range and packs it. NaN and zero both have length 0 and differ
 * only in the sign bit, so NaN has to be told apart first. Operands are unpacked before the result
 * is written, so the result may be the same object as an operand.
 */
#include "platform/foundation/NSDecimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <langinfo.h>
#include <locale.h>

namespace zd {

namespace {

using u128 = unsigned __int128;

constexpr int MinExponent = -128;
constexpr int MaxExponent = 127;

// Unsigned 256-bit integer: room for the product of two 38-digit mantissas
// and for a mantissa scaled by 10^39 before a division.
struct U256 {
    std::array<std::uint64_t, 4> w{};  // least significant first

    static U256 from(u128 v) {
        U256 r;
        r.w[0] = static_cast<std::uint64_t>(v);
        r.w[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool fits128() const { return (w[2] | w[3]) == 0; }
    u128 low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }

    // A limb times m plus the carry fits in 128 bits, so no step loses its high half. A carry out
    // of the top limb is dropped, so callers must keep the product below 2^256.
    void mulSmall(std::uint64_t m) {
        u128 carry = 0;
        for (auto& limb : w) {
            u128 t = static_cast<u128>(limb) * m + carry;
            limb = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
    }
    // Divides in place and answers the remainder.
    std::uint64_t divSmall(std::uint64_t d) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            u128 cur = (rem << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint64_t>(rem);
    }
    void add(const U256& o) {
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            u128 t = static_cast<u128>(w[i]) + o.w[i] + carry;
            w[i] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
    }
    // Requires *this >= o.
    void sub(const U256& o) {
        std::uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t a = w[i], b = o.w[i];
            std::uint64_t d = a - b - borrow;
            // A borrow also passes on when the limbs are equal and one was already owed: 5 - 5 - 1
            // wraps.
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    int compare(const U256& o) const {
        for (int i = 3; i >= 0; --i)
            if (w[i] != o.w[i]) return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    bool bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
};

// Schoolbook multiplication on 64-bit halves: the two cross products both land one limb up, and
// add() carries between limbs. Factors below 10^38 give a product below 10^76, inside 256 bits.
U256 mul128(u128 a, u128 b) {
    std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    U256 r;
    auto addAt = [&](u128 v, int at) {
        U256 t;
        t.w[at] = static_cast<std::uint64_t>(v);
        if (at + 1 < 4) t.w[at + 1] = static_cast<std::uint64_t>(v >> 64);
        r.add(t);
    };
    addAt(static_cast<u128>(a0) * b0, 0);
    addAt(static_cast<u128>(a0) * b1, 1);
    addAt(static_cast<u128>(a1) * b0, 1);
    addAt(static_cast<u128>(a1) * b1, 2);
    return r;
}

// Long division by a divisor below 2^127, so the running remainder
// shifted by one bit still fits in 128 bits.
U256 divide(const U256& n, u128 d, u128* remainder) {
    // The search for the highest set bit leaves top at -1 for a zero n, and the quotient stays 0.
    // d must not be 0.
    U256 q;
    u128 r = 0;
    int top = 255;
    while (top >= 0 && !n.bit(top)) --top;
    for (int i = top; i >= 0; --i) {
        r = (r << 1) | static_cast<u128>(n.bit(i));
        if (r >= d) {
            r -= d;
            q.w[i / 64] |= std::uint64_t(1) << (i % 64);
        }
    }
    *remainder = r;
    return q;
}

constexpr u128 pow10u128(int n) {
    u128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}
// Lies below 2^127 (about 1.7 × 10^38), so any mantissa from unpack() can be the divisor in
// divide().
constexpr u128 MantissaLimit = pow10u128(NSDecimalMaxDigits);  // 10^38

constexpr std::uint64_t pow10u64(int n) {
    std::uint64_t r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// 10^0 to 10^38, every power a mantissa can reach.
constexpr auto Powers = [] {
    std::array<u128, NSDecimalMaxDigits + 1> table{};
    for (int i = 0; i <= NSDecimalMaxDigits; ++i) table[i] = pow10u128(i);
    return table;
}();

int digitCount(u128 v) {
    int n = 0;
    while (n <= NSDecimalMaxDigits && v >= Powers[n]) ++n;
    return n;
}

// Digits of a value of up to 77 digits: whole 19-digit chunks above 128
// bits, then the table.
int digitCount(U256 v) {
    int n = 0;
    while (!v.fits128()) {
        v.divSmall(pow10u64(19));
        n += 19;
    }
    u128 low = v.low128();
    int digits = 0;
    while (digits <= NSDecimalMaxDigits && low >= Powers[digits]) ++digits;
    return n + digits;
}

// Multiplies by 10^count.
void scaleUp(U256& m, int count) {
    // 10^19 is the largest power of ten that 64 bits hold, so a count of 39 is done as 19, 19 and
    // 1.
    for (; count > 19; count -= 19) m.mulSmall(pow10u64(19));
    if (count > 0) m.mulSmall(pow10u64(count));
}

// Removes the lowest `count` digits; answers the most significant removed
// digit and whether anything below it was non-zero.
void dropDigits(U256& m, int count, int* roundingDigit, bool* lost) {
    *roundingDigit = 0;
    while (count > 19) {
        bool nonZero = m.divSmall(pow10u64(19)) != 0;  // always divide: no short-circuit
        *lost = *lost || nonZero;
        count -= 19;
    }
    if (count <= 0) return;
    // The last chunk holds the highest removed digits. Dropping 3 digits of 12345 removes 345: the
    // rounding digit is 3, and the 45 below it sets lost. lost is never cleared, so a remainder
    // the caller already had survives.
    std::uint64_t removed = m.divSmall(pow10u64(count));
    std::uint64_t below = pow10u64(count - 1);
    *roundingDigit = static_cast<int>(removed / below);
    *lost = *lost || removed % below != 0;
}

// A decimal taken apart: (-1)^negative × mantissa × 10^exponent.
struct Parts {
    bool nan = false;
    bool negative = false;
    int exponent = 0;
    u128 mantissa = 0;
};

Parts unpack(const NSDecimal& d) {
    Parts p;
    // Without digits the sign bit tells NaN from zero; zero leaves with no sign.
    if (d.length == 0) {
        p.nan = d.isNegative;
        return p;
    }
    p.negative = d.isNegative;
    p.exponent = d.exponent;
    for (int i = std::min<int>(d.length, 8) - 1; i >= 0; --i) p.mantissa = (p.mantissa << 16) | d.mantissa[i];
    // Eight words hold up to 39 digits; only a record made elsewhere (raw
    // sample bytes) can carry the 39th, which is cut here.
    if (p.mantissa >= MantissaLimit) {
        p.mantissa /= 10;
        ++p.exponent;
    }
    return p;
}

// Packs a mantissa already below 10^38 and an exponent already in range,
// dropping trailing zeros.
NSDecimal pack(bool negative, u128 mantissa, int exponent) {
    NSDecimal d;
    // Returns before the sign is set, since length 0 with the sign bit would read as NaN.
    if (mantissa == 0) return d;
    // Whole 10^8 steps first: 128-bit division is slow, and results carry
    // many trailing zeros.
    while (exponent + 8 <= MaxExponent && mantissa % 100000000 == 0) {
        mantissa /= 100000000;
        exponent += 8;
    }
    // 1200 at exponent 0 ends as 12 at exponent 2; zeros stay once the exponent has reached 127.
    while (exponent < MaxExponent && mantissa % 10 == 0) {
        mantissa /= 10;
        ++exponent;
    }
    d.exponent = exponent;
    d.isNegative = negative;
    d.isCompact = 1;
    unsigned length = 0;
    for (int i = 0; i < 8; ++i) {
        d.mantissa[i] = static_cast<std::uint16_t>(mantissa >> (16 * i));
        if (d.mantissa[i]) length = i + 1;
    }
    d.length = length;
    return d;
}

// Decides whether the magnitude grows by one unit. Down and Up go toward minus and plus infinity:
// -1.21 cut to one place becomes -1.3 under Down and -1.2 under Up. Plain sends a half away from
// zero. Bankers sends an exact half to the even neighbour, 2.5 to 2 and 3.5 to 4, but a sticky
// remainder makes 2.51 more than a half, so it becomes 3.
bool roundsUp(NSRoundingMode mode, bool negative, int roundingDigit, bool sticky, bool odd) {
    bool anyLost = roundingDigit != 0 || sticky;
    switch (mode) {
    case NSRoundingMode::Plain: return roundingDigit >= 5;
    case NSRoundingMode::Down: return negative && anyLost;
    case NSRoundingMode::Up: return !negative && anyLost;
    case NSRoundingMode::Bankers:
        return roundingDigit > 5 || (roundingDigit == 5 && (sticky || odd));
    }
    return false;
}

// Turns an exact result, mantissa × 10^exponent plus a non-zero amount below
// its last digit when `sticky`, into a decimal: rounded to 38 digits and into
// the exponent range.
NSCalculationError finish(NSDecimal* result, bool negative, U256 mantissa, int exponent, bool sticky,
                          NSRoundingMode mode) {
    bool exactZero = mantissa.isZero() && !sticky;
    if (exactZero) {
        *result = NSDecimalZero();
        return NSCalculationError::NoError;
    }
    // Drops the digits beyond 38, or more when the exponent is too low: 12345 at exponent -130
    // loses two digits and becomes 123 at -128 before rounding.
    int drop = std::max(digitCount(mantissa) - NSDecimalMaxDigits, MinExponent - exponent);
    int roundingDigit = 0;
    bool lost = sticky;
    if (drop > 0) {
        dropDigits(mantissa, drop, &roundingDigit, &lost);
        exponent += drop;
    }
    bool inexact = roundingDigit != 0 || lost;
    if (roundsUp(mode, negative, roundingDigit, lost, mantissa.w[0] & 1)) {
        mantissa.add(U256::from(1));
        // A carry through 38 nines gives exactly 10^38; dividing by ten loses nothing and restores
        // 38 digits.
        if (!mantissa.fits128() || mantissa.low128() >= MantissaLimit) {
            mantissa.divSmall(10);
            ++exponent;
        }
    }
    u128 m = mantissa.low128();
    // A non-zero amount was rounded away entirely, which is reported as underflow and not as zero.
    if (m == 0) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::Underflow;
    }
    // Spare digits bring a high exponent back into range: 5 at exponent 129 becomes 500 at 127.
    while (exponent > MaxExponent && m < MantissaLimit / 10) {
        m *= 10;
        --exponent;
    }
    if (exponent > MaxExponent) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::Overflow;
    }
    *result = pack(negative, m, exponent);
    return inexact ? NSCalculationError::LossOfPrecision : NSCalculationError::NoError;
}

// Scales the mantissa up to 38 digits, lowering the exponent to match.
void normalise(Parts& p) {
    if (p.mantissa == 0) return;
    // Needs a mantissa below 10^38, as unpack() gives, or missing would turn negative. 5 at
    // exponent 0 becomes 5 × 10^37 at -37.
    int missing = NSDecimalMaxDigits - digitCount(p.mantissa);
    p.mantissa *= Powers[missing];
    p.exponent -= missing;
}

NSCalculationError addParts(NSDecimal* result, Parts a, Parts b, NSRoundingMode mode) {
    if (a.nan || b.nan) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::NoError;
    }
    if (a.mantissa == 0) return finish(result, b.negative, U256::from(b.mantissa), b.exponent, false, mode);
    if (b.mantissa == 0) return finish(result, a.negative, U256::from(a.mantissa), a.exponent, false, mode);
    // a takes the higher exponent, so only its mantissa is scaled: 2 + 1.5 aligns as 20 and 15 at
    // exponent -1 and gives 35, which is 3.5.
    if (a.exponent < b.exponent) std::swap(a, b);
    int shift = a.exponent - b.exponent;
    // Scaled by 39 places, a mantissa stays below 10^77, just inside 256 bits. A wider gap may be
    // only apparent: 10^45 and a 38-digit integer start 45 apart but are 8 apart once normalised.
    if (shift > 39) {
        // Full-length mantissas show whether the gap is real.
        normalise(a);
        normalise(b);
        if (a.exponent < b.exponent) std::swap(a, b);
        shift = a.exponent - b.exponent;
    }
    U256 big = U256::from(a.mantissa), small = U256::from(b.mantissa);
    int exponent = b.exponent;
    if (shift <= 39) {
        scaleUp(big, shift);
    } else {
        // b lies wholly below a hundredth of the result's last digit; a unit
        // there rounds the same way in every mode.
        scaleUp(big, 39);
        small = U256::from(1);
        exponent = a.exponent - 39;
    }
    if (a.negative == b.negative) {
        big.add(small);
        return finish(result, a.negative, big, exponent, false, mode);
    }
    // With opposite signs the smaller magnitude is taken from the larger, because sub() cannot go
    // below zero, and the result takes the larger one's sign.
    int order = big.compare(small);
    if (order == 0) {
        *result = NSDecimalZero();
        return NSCalculationError::NoError;
    }
    if (order > 0) {
        big.sub(small);
        return finish(result, a.negative, big, exponent, false, mode);
    }
    small.sub(big);
    return finish(result, b.negative, small, exponent, false, mode);
}

} // namespace

NSDecimal NSDecimalZero() { return NSDecimal{}; }

NSDecimal NSDecimalNotANumber() {
    NSDecimal d;
    d.isNegative = 1;
    return d;
}

bool NSDecimalIsNotANumber(const NSDecimal& value) { return value.length == 0 && value.isNegative; }

NSCalculationError NSDecimalAdd(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                NSRoundingMode mode) {
    return addParts(result, unpack(left), unpack(right), mode);
}

NSCalculationError NSDecimalSubtract(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                     NSRoundingMode mode) {
    Parts b = unpack(right);
    // Flipped on the unpacked parts: in the packed form a zero with its sign flipped would turn
    // into NaN.
    b.negative = !b.negative;
    return addParts(result, unpack(left), b, mode);
}

NSCalculationError NSDecimalMultiply(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                     NSRoundingMode mode) {
    Parts a = unpack(left), b = unpack(right);
    if (a.nan || b.nan) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::NoError;
    }
    if (a.mantissa == 0 || b.mantissa == 0) {
        *result = NSDecimalZero();
        return NSCalculationError::NoError;
    }
    // 1.5 × 0.2 is 15 × 2 at exponent -1 + -1: 30 at -2, which pack() reduces to 3 at -1.
    return finish(result, a.negative != b.negative, mul128(a.mantissa, b.mantissa), a.exponent + b.exponent, false,
                  mode);
}

NSCalculationError NSDecimalDivide(NSDecimal* result, const NSDecimal& left, const NSDecimal& right,
                                   NSRoundingMode mode) {
    Parts a = unpack(left), b = unpack(right);
    if (a.nan || b.nan) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::NoError;
    }
    // Tested before the zero dividend, so 0 / 0 also answers DivideByZero.
    if (b.mantissa == 0) {
        *result = NSDecimalNotANumber();
        return NSCalculationError::DivideByZero;
    }
    if (a.mantissa == 0) {
        *result = NSDecimalZero();
        return NSCalculationError::NoError;
    }
    normalise(a);
    normalise(b);
    // 39 extra digits leave at least one rounding digit below the 38 kept.
    U256 numerator = U256::from(a.mantissa);
    scaleUp(numerator, 39);
    u128 remainder = 0;
    // With both mantissas at 38 digits the quotient has 39 or 40. 1 / 3 gives 39 threes at
    // exponent -39, of which finish() keeps 38. A non-zero remainder goes along as sticky, so that
    // what looks like a half is not rounded as an exact one.
    U256 quotient = divide(numerator, b.mantissa, &remainder);
    return finish(result, a.negative != b.negative, quotient, a.exponent - b.exponent - 39, remainder != 0, mode);
}

void NSDecimalRound(NSDecimal* result, const NSDecimal& value, int scale, NSRoundingMode mode) {
    Parts p = unpack(value);
    if (p.nan || p.mantissa == 0 || p.exponent >= -scale) {
        // A raw record beyond what a decimal holds (a 39th digit that pushes
        // the exponent out of range) reads as arithmetic reads it.
        if (!p.nan && p.mantissa != 0 && (value.length > 8 || p.exponent != value.exponent))
            finish(result, p.negative, U256::from(p.mantissa), p.exponent, false, mode);
        else
            *result = value;
        return;
    }
    // 1.245 to two places has exponent -3, so one digit is dropped: 124 remains with rounding
    // digit 5, which Bankers leaves at 1.24 and Plain raises to 1.25.
    int drop = -scale - p.exponent;
    if (drop > NSDecimalMaxDigits + 1) {
        // Every digit lies below the rounding position.
        bool up = roundsUp(mode, p.negative, 0, true, false);
        // Only Up on a positive value or Down on a negative one gives a unit: 10^-60 to two places
        // becomes 0.01 under Up and 0 in the other modes.
        finish(result, p.negative, U256::from(up ? 1 : 0), -scale, false, mode);
        return;
    }
    U256 m = U256::from(p.mantissa);
    int roundingDigit = 0;
    bool lost = false;
    dropDigits(m, drop, &roundingDigit, &lost);
    if (roundsUp(mode, p.negative, roundingDigit, lost, m.w[0] & 1)) m.add(U256::from(1));
    finish(result, p.negative, m, -scale, false, mode);
}

NSComparisonResult NSDecimalCompare(const NSDecimal& left, const NSDecimal& right) {
    Parts a = unpack(left), b = unpack(right);
    // NaN equals NaN and ranks below every number, so values that include it still have a definite
    // order.
    if (a.nan || b.nan) {
        if (a.nan && b.nan) return NSComparisonResult::Same;
        return a.nan ? NSComparisonResult::Ascending : NSComparisonResult::Descending;
    }
    int signA = a.mantissa == 0 ? 0 : (a.negative ? -1 : 1);
    int signB = b.mantissa == 0 ? 0 : (b.negative ? -1 : 1);
    if (signA != signB) return signA < signB ? NSComparisonResult::Ascending : NSComparisonResult::Descending;
    if (signA == 0) return NSComparisonResult::Same;
    // At full length the exponent alone ranks unlike sizes: 12 ends at exponent -36 and 5 at -37,
    // so 12 is greater without a look at the digits.
    normalise(a);
    normalise(b);
    int magnitude;
    if (a.exponent != b.exponent)
        magnitude = a.exponent < b.exponent ? -1 : 1;
    else
        magnitude = a.mantissa == b.mantissa ? 0 : (a.mantissa < b.mantissa ? -1 : 1);
    // Among negatives the larger magnitude is the smaller number. The cast below needs the
    // enumerators to be -1, 0 and 1.
    if (signA < 0) magnitude = -magnitude;
    return static_cast<NSComparisonResult>(magnitude);
}

NSDecimal NSDecimalFromUInt64(std::uint64_t value) { return pack(false, value, 0); }

NSDecimal NSDecimalFromInt64(std::int64_t value) {
    // Negating as unsigned gives the minimum, -2^63, its magnitude 2^63, which a signed negation
    // could not hold.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return pack(value < 0, magnitude, 0);
}

NSDecimal NSDecimalFromDouble(double value) {
    char buffer[64];
    // to_chars() writes the shortest text that reads back as the same double, so 0.1 becomes
    // exactly 0.1. Infinity and numbers outside the decimal range do not parse and end as NaN.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return NSDecimalNotANumber();
    return NSDecimalFromString(std::string_view(buffer, end - buffer)).value_or(NSDecimalNotANumber());
}

// Formats the float itself: widened to double first, 0.1f would come out as 0.10000000149011612.
NSDecimal NSDecimalFromFloat(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return NSDecimalNotANumber();
    return NSDecimalFromString(std::string_view(buffer, end - buffer)).value_or(NSDecimalNotANumber());
}

std::int64_t NSDecimalInt64Value(const NSDecimal& value) {
    Parts p = unpack(value);
    if (p.nan || p.mantissa == 0) return 0;
    u128 m = p.mantissa;
    int e = p.exponent;
    // Whole division cuts toward zero, so -7.9 gives -7.
    for (; e < 0 && m; ++e) m /= 10;
    constexpr u128 positiveLimit = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
    for (; e > 0 && m <= positiveLimit + 1; --e) m *= 10;
    // -2^63 has magnitude positiveLimit + 1 and takes the clamped branch, whose answer is its
    // exact value.
    if (p.negative) return m > positiveLimit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(m);
    return m > positiveLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(m);
}

std::uint64_t NSDecimalUInt64Value(const NSDecimal& value) {
    Parts p = unpack(value);
    if (p.nan || p.mantissa == 0 || p.negative) return 0;
    u128 m = p.mantissa;
    int e = p.exponent;
    for (; e < 0 && m; ++e) m /= 10;
    constexpr u128 limit = std::numeric_limits<std::uint64_t>::max();
    // Stops as soon as m passes the limit, so the product stays far inside 128 bits and the return
    // clamps it.
    for (; e > 0 && m <= limit; --e) m *= 10;
    return m > limit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(m);
}

double NSDecimalDoubleValue(const NSDecimal& value) {
    Parts p = unpack(value);
    if (p.nan) return std::numeric_limits<double>::quiet_NaN();
    if (p.mantissa == 0) return 0.0;
    // The value is written as text such as "15e-1" and read back by from_chars(), which rounds to
    // a double once; scaling by powers of ten in floating point could round at several steps.
    char buffer[64];
    char* out = buffer;
    if (p.negative) *out++ = '-';
    char digits[40];
    int n = 0;
    for (u128 m = p.mantissa; m; m /= 10) digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
    while (n) *out++ = digits[--n];
    *out++ = 'e';
    auto [end, ec] = std::to_chars(out, buffer + sizeof buffer, p.exponent);
    double result = 0;
    std::from_chars(buffer, end, result);
    return result;
}

std::string NSDecimalString(const NSDecimal& value, std::string_view decimalSeparator) {
    Parts p = unpack(value);
    if (p.nan) return "NaN";
    if (p.mantissa == 0) return "0";
    std::string digits;
    for (u128 m = p.mantissa; m; m /= 10) digits.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    std::reverse(digits.begin(), digits.end());
    std::string text = p.negative ? "-" : "";
    if (p.exponent >= 0) {
        text += digits;
        text.append(static_cast<size_t>(p.exponent), '0');
    } else {
        int fraction = -p.exponent;
        // Counts the digits before the separator: 12345 at exponent -2 has 3 and prints 123.45; 5
        // at -3 has -2, so two zeros go in before the 5 for 0.005.
        int whole = static_cast<int>(digits.size()) - fraction;
        if (whole > 0) {
            text.append(digits, 0, whole);
        } else {
            text += '0';
        }
        text += decimalSeparator;
        if (whole < 0) text.append(static_cast<size_t>(-whole), '0');
        text.append(digits, std::max(whole, 0));
    }
    return text;
}

// The point is '.' in any locale. The whole text must be a number: anything left over, even a
// space, gives nullopt.
std::optional<NSDecimal> NSDecimalFromString(std::string_view text) {
    if (text == "NaN" || text == "nan") return NSDecimalNotANumber();
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    U256 mantissa;
    int exponent = 0, digits = 0, significant = 0;
    int roundingDigit = 0;
    bool lost = false, seenPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        // Leading zeros take no place in the mantissa but count after the point: "0.05" gives 5 at
        // exponent -2.
        if (significant == 0 && c == '0') {
            if (seenPoint) --exponent;
            continue;
        }
        // Keeps 39 digits, one more than a decimal holds, so that finish() has a real rounding
        // digit. Later digits only set lost when non-zero, and raise the exponent when they stand
        // before the point.
        if (significant < NSDecimalMaxDigits + 1) {
            mantissa.mulSmall(10);
            mantissa.add(U256::from(static_cast<u128>(c - '0')));
            ++significant;
            if (seenPoint) --exponent;
        } else {
            lost = lost || c != '0';
            if (!seenPoint) ++exponent;
        }
    }
    (void)roundingDigit;
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        int sign = 1;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
        int power = 0;
        size_t start = i;
        // The cap keeps a long exponent from overflowing int and lies far outside the decimal
        // range.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) power = std::min(power * 10 + (text[i] - '0'), 100000);
        if (i == start) return std::nullopt;
        exponent += sign * power;
    }
    if (i != text.size()) return std::nullopt;
    NSDecimal result;
    NSCalculationError error = finish(&result, negative, mantissa, exponent, lost, NSRoundingMode::Bankers);
    // Digits beyond the 38th are rounded off without complaint, while a value out of range is
    // refused.
    if (error == NSCalculationError::Overflow || error == NSCalculationError::Underflow) return std::nullopt;
    return result;
}

std::string NSDecimalSeparatorForCurrentLocale() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(variable);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name) return ".";
    // A locale built just for this question leaves the process-wide one alone; a name the system
    // does not know falls back to ".".
    locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale) return ".";
    // Copied before freelocale(), since the text belongs to the locale.
    std::string separator = nl_langinfo_l(RADIXCHAR, locale);
    freelocale(locale);
    return separator.empty() ? "." : separator;
}

} // namespace zd
