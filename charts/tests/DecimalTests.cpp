/*
 * Checks decimal arithmetic, comparison, conversion and text. A table read from a data file
 * supplies most plain sums, and the other tests take the edges: 38 digits of precision, the
 * exponent's limits, NaN, and integers at the ends of their types. Operands are written as text
 * and results are mostly compared as text, so no binary floating point gets in between.
 */
#include "charts/CHUtilities.h"
#include "platform/foundation/NSDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <limits>
#include <sstream>

namespace zd {
namespace {

// Text that can't be parsed fails the test at once and yields NaN, so the surrounding expression
// can still be evaluated.
NSDecimal D(const char* text) {
    auto d = NSDecimalFromString(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(NSDecimalNotANumber());
}

std::string S(const NSDecimal& d) { return NSDecimalString(d); }

TEST(Decimal, ResultsAgreeWithTheReferenceTable) {
    std::ifstream table(ZD_CHARTS_TEST_DATA "/decimal_table.txt");
    ASSERT_TRUE(table) << "decimal_table.txt missing";
    const std::map<std::string, NSRoundingMode> modes = {{"plain", NSRoundingMode::Plain},
                                                         {"down", NSRoundingMode::Down},
                                                         {"up", NSRoundingMode::Up},
                                                         {"bankers", NSRoundingMode::Bankers}};
    std::string line;
    int checked = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string op, a, b, expected;
        // A row is the operation, two operands and the expected result. For "round" the second
        // operand is the number of decimal places and a mode comes before the result, as in "round
        // 2.5 0 bankers 2".
        fields >> op >> a >> b;
        NSDecimal result;
        if (op == "round") {
            std::string mode;
            fields >> mode >> expected;
            NSDecimalRound(&result, D(a.c_str()), std::stoi(b), modes.at(mode));
        } else {
            fields >> expected;
            if (op == "add") result = CHDecimalAdd(D(a.c_str()), D(b.c_str()));
            if (op == "sub") result = CHDecimalSubtract(D(a.c_str()), D(b.c_str()));
            if (op == "mul") result = CHDecimalMultiply(D(a.c_str()), D(b.c_str()));
            if (op == "div") result = CHDecimalDivide(D(a.c_str()), D(b.c_str()));
        }
        // Compared by value and then as text, so that equal results must also print alike.
        EXPECT_TRUE(CHDecimalEquals(result, D(expected.c_str()))) << line << "\n  got " << S(result);
        EXPECT_EQ(S(result), S(D(expected.c_str()))) << line;
        ++checked;
    }
    // An empty table would otherwise pass without a single comparison.
    EXPECT_GT(checked, 0);
}

TEST(Decimal, RoundsHalfToEvenBeyondThirtyEightDigits) {
    // An exact half leaves the even ...000 alone but lifts the odd ...001 to ...002. With
    // 0.50000000000000000001 the sum is past the half, so it goes up even from an even digit:
    // digits far beyond the 38th still have to count.
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
    } cases[] = {
        // 38 nines plus one needs 39 digits: exact as 10^38.
        {"99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000"},
        // A trailing 5 at digit 39 goes to the even neighbour.
        {"10000000000000000000000000000000000000", "0.5", "10000000000000000000000000000000000000"},
        {"10000000000000000000000000000000000001", "0.5", "10000000000000000000000000000000000002"},
        {"10000000000000000000000000000000000000", "0.50000000000000000001", "10000000000000000000000000000000000001"},
        {"-10000000000000000000000000000000000001", "-0.5", "-10000000000000000000000000000000000002"},
        {"1.5", "2.25", "3.75"},
        {"0.1", "0.2", "0.3"},
        {"-7", "7", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(S(CHDecimalAdd(D(c.a), D(c.b))), c.sum) << c.a << " + " << c.b;
}

TEST(Decimal, DividesOneByThreeToFullPrecision) {
    NSDecimal third = CHDecimalDivide(D("1"), D("3"));
    EXPECT_EQ(S(third), "0.33333333333333333333333333333333333333");
    // The digits after the 38th are 66..., more than half, so the last one kept becomes 7. One
    // third is cut at 3 for the opposite reason.
    EXPECT_EQ(S(CHDecimalDivide(D("2"), D("3"))), "0.66666666666666666666666666666666666667");
    EXPECT_EQ(S(CHDecimalMultiply(D("0.5"), D("4"))), "2");
}

TEST(Decimal, OverflowUnderflowAndDivisionByZeroGiveNotANumber) {
    NSDecimal huge = D("9e127"), tiny = D("1e-128");
    NSDecimal result;
    // The product is 9e167. With the exponent at its top of 127 the mantissa would have to be 9
    // and forty zeros, 41 digits, which is too many.
    EXPECT_EQ(NSDecimalMultiply(&result, huge, D("1e40"), NSRoundingMode::Bankers), NSCalculationError::Overflow);
    EXPECT_TRUE(NSDecimalIsNotANumber(result));
    // 1e-256 is far below the smallest exponent, -128. The result is NaN and not zero, so a caller
    // can't mistake it for a true zero.
    EXPECT_EQ(NSDecimalMultiply(&result, tiny, tiny, NSRoundingMode::Bankers), NSCalculationError::Underflow);
    EXPECT_TRUE(NSDecimalIsNotANumber(result));
    EXPECT_EQ(NSDecimalDivide(&result, D("1"), D("0"), NSRoundingMode::Bankers), NSCalculationError::DivideByZero);
    EXPECT_TRUE(NSDecimalIsNotANumber(result));
    // NaN spreads through arithmetic instead of raising.
    EXPECT_TRUE(NSDecimalIsNotANumber(CHDecimalAdd(CHDecimalNaN(), D("1"))));
    // A result that still fits by widening the mantissa is not an overflow.
    EXPECT_EQ(S(CHDecimalMultiply(D("1e127"), D("1000"))), "1" + std::string(130, '0'));
    EXPECT_TRUE(NSDecimalIsNotANumber(CHDecimalNaN()));
    EXPECT_FALSE(NSDecimalIsNotANumber(NSDecimalZero()));
}

TEST(Decimal, RecordsBeyondThirtyEightDigitsAreCut) {
    // Eight full words: 2^128 − 1, 39 digits, as raw sample bytes may hold.
    NSDecimal widest;
    widest.length = 8;
    for (auto& word : widest.mantissa) word = 0xffff;
    // 2^128 − 1 ends in 455. The 39th digit is dropped, not rounded, so the text ends in 450;
    // rounding would have given 460.
    EXPECT_EQ(S(CHDecimalAdd(widest, D("0"))), "340282366920938463463374607431768211450");
    EXPECT_TRUE(CHDecimalGreaterThan(widest, D("3e38")));

    // Rounding reads such a record as arithmetic does: at the top exponent
    // the cut digit pushes it out of range.
    widest.exponent = 127;
    NSDecimal sum, rounded;
    // Dropping a digit raises the exponent by one, here from 127 to 128, which no longer fits.
    NSDecimalAdd(&sum, widest, D("0"), NSRoundingMode::Plain);
    EXPECT_TRUE(NSDecimalIsNotANumber(sum));
    NSDecimalRound(&rounded, widest, 0, NSRoundingMode::Plain);
    EXPECT_TRUE(NSDecimalIsNotANumber(rounded));
    // At exponent 0 the same cut leads only to 1, so rounding now succeeds and gives the value the
    // addition gave.
    widest.exponent = 0;
    NSDecimalRound(&rounded, widest, 0, NSRoundingMode::Plain);
    EXPECT_EQ(S(rounded), "340282366920938463463374607431768211450");
}

TEST(Decimal, ComparesWithNotANumberBelowEverything) {
    EXPECT_TRUE(CHDecimalLessThan(D("-1.5"), D("1")));
    EXPECT_TRUE(CHDecimalGreaterThan(D("0.10"), D("0.09")));
    EXPECT_TRUE(CHDecimalEquals(D("1.50"), D("1.5")));
    EXPECT_TRUE(CHDecimalEquals(D("0"), D("-0")));
    EXPECT_TRUE(CHDecimalLessThanOrEqualTo(D("2"), D("2")));
    EXPECT_TRUE(CHDecimalGreaterThanOrEqualTo(D("2"), D("2")));
    EXPECT_TRUE(CHDecimalLessThan(D("-1e100"), D("-1e99")));
    // Unlike floating point, NaN has a place in the order: below every number and equal to itself.
    // That keeps comparisons consistent for sorting and for finding extremes.
    EXPECT_TRUE(CHDecimalLessThan(CHDecimalNaN(), D("-1e100")));
    EXPECT_TRUE(CHDecimalEquals(CHDecimalNaN(), CHDecimalNaN()));
}

TEST(Decimal, ConvertsIntegersExactlyAndSaturatesTheRest) {
    EXPECT_TRUE(CHDecimalEquals(CHDecimalFromInteger(0), CHDecimalFromInteger(0)));
    EXPECT_TRUE(CHDecimalEquals(CHDecimalFromInteger(0), CHDecimalFromDouble(0.0)));
    EXPECT_EQ(S(CHDecimalFromChar(-1)), "-1");
    // The magnitude of the smallest value doesn't fit the signed type, so negating it in 64 bits
    // would overflow.
    EXPECT_EQ(S(CHDecimalFromLongLong(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(S(CHDecimalFromUnsignedLongLong(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    // The float is turned into its short decimal form; going through double would bring in digits
    // such as 0.10000000149.
    EXPECT_EQ(S(CHDecimalFromFloat(0.1f)), "0.1");
    EXPECT_EQ(S(CHDecimalFromDouble(-2.5e-7)), "-0.00000025");
    EXPECT_TRUE(NSDecimalIsNotANumber(CHDecimalFromDouble(std::numeric_limits<double>::infinity())));

    EXPECT_EQ(CHDecimalLongLongValue(D("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(CHDecimalUnsignedLongLongValue(D("18446744073709551615")), std::numeric_limits<std::uint64_t>::max());
    // Fractions are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(CHDecimalLongValue(D("-2.9")), -2);
    // Values out of range stop at the nearest limit and don't wrap: 300 gives 127, and -5 as an
    // unsigned value gives 0.
    EXPECT_EQ(CHDecimalCharValue(D("300")), 127);
    EXPECT_EQ(CHDecimalCharValue(D("-300")), -128);
    EXPECT_EQ(CHDecimalUnsignedShortValue(D("-5")), 0);
    EXPECT_EQ(CHDecimalLongLongValue(D("1e40")), std::numeric_limits<std::int64_t>::max());
    // An integer has no NaN, so zero stands in for it; the conversion to double further down keeps
    // it.
    EXPECT_EQ(CHDecimalLongValue(CHDecimalNaN()), 0);
    EXPECT_DOUBLE_EQ(CHDecimalDoubleValue(D("0.1")), 0.1);
    EXPECT_FLOAT_EQ(CHDecimalFloatValue(D("0.1")), 0.1f);
    EXPECT_TRUE(std::isnan(CHDecimalDoubleValue(CHDecimalNaN())));
}

TEST(Decimal, TextFollowsTheDecimalSeparator) {
    EXPECT_EQ(NSDecimalString(D("1.5"), ","), "1,5");
    EXPECT_EQ(NSDecimalString(D("-0.0012")), "-0.0012");
    // Text is written out in full without an exponent.
    EXPECT_EQ(NSDecimalString(D("12e3")), "12000");
    EXPECT_EQ(NSDecimalString(CHDecimalNaN()), "NaN");
    EXPECT_FALSE(NSDecimalFromString("1.2.3"));
    EXPECT_FALSE(NSDecimalFromString(""));
    // A number too large to hold gives no value at all, just like malformed text, and not NaN.
    EXPECT_FALSE(NSDecimalFromString("1e999"));
}

TEST(Decimal, NumbersBecomeDecimalNumbers) {
    Value integer = 42;
    Value converted = decimalNumber(integer);
    EXPECT_TRUE(converted.isDecimal());
    EXPECT_TRUE(CHDecimalEquals(CHDecimalFromNumber(converted), CHDecimalFromInteger(42)));
    Value decimal = Value::decimal("3.10");
    // A value that is already decimal comes back equal to what went in.
    EXPECT_EQ(decimalNumber(decimal), decimal);
    // Text that is no number becomes NaN instead of raising.
    EXPECT_TRUE(NSDecimalIsNotANumber(CHDecimalFromNumber(Value("text"))));
}

} // namespace
} // namespace zd
