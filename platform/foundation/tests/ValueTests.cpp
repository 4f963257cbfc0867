/*
 * Checks how a loosely typed Value reads, compares, copies and is written to, and how an Error
 * carries its texts. The tests build their own values and share no state, so they can run alone or
 * in any order. Together they hold one contract: reading is lenient, so a missing key or a wrong
 * kind gives null, zero or an empty container, while writing into a string as if it were a
 * container throws. Numbers compare by exact value whatever their spelling or kind, and integer
 * readings stop at the 64-bit limits instead of wrapping.
 */
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace zd;

TEST(Value, DecimalKeepsItsTextAndComparesByNumber) {
    Value price = Value::decimal("3.10");
    EXPECT_EQ(price.stringValue(), "3.10");
    EXPECT_EQ(price, Value::decimal("3.1"));
    EXPECT_EQ(Value::decimal("2.0"), Value(2));
    EXPECT_NE(price, Value::decimal("3.11"));
    EXPECT_EQ(Value::decimal("1e2").integerValue(), 100);
    EXPECT_EQ(Value(0.1).stringValue(), "0.1");
    // This is 2^53 + 1, which a double rounds to 9007199254740992, so the reading must go from the
    // digits straight to an integer.
    EXPECT_EQ(Value::decimal("9007199254740993").integerValue(), 9007199254740993) << "beyond a double's 53 bits";
    EXPECT_EQ(Value::decimal("-9223372036854775808").integerValue(), INT64_MIN);
    // Twenty nines exceed INT64_MAX, so the reading stops at that limit.
    EXPECT_EQ(Value::decimal("99999999999999999999").integerValue(), INT64_MAX);
    EXPECT_NE(Value::decimal("9007199254740993"), Value::decimal("9007199254740992"));
    EXPECT_NE(Value::decimal("9007199254740993"), Value(9007199254740992));
}

// Decimals compare by their exact value, never through a double that
// would round them alike.
TEST(Value, DecimalsCompareExactly) {
    struct Case {
        Value a, b;
        bool equal;
    };
    // As doubles, 1E400 and 2E400 would both be infinity and 1e-400 would be zero. Clamped to 64
    // bits, 9223372036854775808 would equal INT64_MAX, though it is one more. The equal pairs
    // differ only in spelling: 10e399 is 1E400 with its point moved, and zero has neither sign nor
    // scale.
    const Case cases[] = {
        {Value::decimal("1E400"), Value::decimal("2E400"), false},
        {Value::decimal("1E400"), Value::decimal("10e399"), true},
        {Value::decimal("1e-400"), Value::decimal("0"), false},
        {Value::decimal("10000000000000000999"), Value::decimal("10000000000000001000"), false},
        {Value::decimal("0.1"), Value::decimal("0.10000000000000001"), false},
        {Value::decimal("123456789012345678901234567890"), Value::decimal("1.2345678901234567890123456789e29"), true},
        {Value::decimal("100"), Value::decimal("1.00E+2"), true},
        {Value::decimal("0.05"), Value::decimal("5e-2"), true},
        {Value::decimal("-0"), Value::decimal("0.000e7"), true},
        {Value::decimal("-3.10"), Value::decimal("3.1"), false},
        {Value::decimal("1e2"), Value(100), true},
        {Value::decimal("-9223372036854775808"), Value(INT64_MIN), true},
        {Value::decimal("9223372036854775808"), Value(INT64_MAX), false},
        {Value::decimal("9223372036854775807.0"), Value(INT64_MAX), true},
        {Value(1.5), Value::decimal("1.50"), true},
        {Value::decimal(" +5"), Value(5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.description() + " against " + c.b.description());
        EXPECT_EQ(c.a == c.b, c.equal);
        // Asked both ways round, because the sides may be of different kinds and the answer must
        // not depend on which one stands on the left.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Value, LooseReadingsFollowThePlatformRules) {
    struct Case {
        Value value;
        bool asBool;
        std::int64_t asInteger;
    };
    // Truth is not simply a nonzero integer: "yes" is true though it reads as 0. Text is read past
    // leading spaces up to the first character that does not fit, so "  42abc" gives 42, and a
    // fraction is cut off, so 2.9 gives 2.
    const Case cases[] = {
        {Value("  42abc"), true, 42},   {Value("-7"), true, -7},        {Value("0"), false, 0},
        {Value("yes"), true, 0},        {Value("true"), true, 0},       {Value("007"), true, 7},
        {Value(""), false, 0},          {Value(true), true, 1},         {Value(), false, 0},
        {Value::decimal("2.9"), true, 2}, {Value("99999999999999999999"), true, INT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.boolValue(), c.asBool) << c.value.description();
        EXPECT_EQ(c.value.integerValue(), c.asInteger) << c.value.description();
    }
}

TEST(Value, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    Value reply;
    // A null Value becomes a dictionary on its first set().
    reply.set("success", true);
    reply.set("data", Array{1, "two", Value::decimal("3.0")});
    reply.set("message", "ok");
    reply.set("success", false);
    EXPECT_EQ(reply.dictionary().keys(), (std::vector<std::string>{"success", "data", "message"}));
    const Value& read = reply;
    EXPECT_FALSE(read["success"].boolValue());
    EXPECT_TRUE(read["missing"].isNull());
    EXPECT_FALSE(reply.contains("missing")) << "reading through a const Value never inserts";
    EXPECT_EQ(reply.description(), R"({"success": false, "data": [1, "two", 3.0], "message": "ok"})");
}

TEST(Value, LargeDictionaryLookupSurvivesGrowthAndErase) {
    Dictionary d;
    for (int i = 0; i < 200; ++i) d.set("k" + std::to_string(i), i);
    EXPECT_EQ(d["k150"].integerValue(), 150);
    EXPECT_TRUE(d.erase("k10"));
    EXPECT_EQ(d.find("k10"), nullptr);
    EXPECT_EQ(d["k199"].integerValue(), 199);
    // A key set again after being erased counts as new: it goes to the end, not back to its old
    // place between k9 and k11.
    d.set("k10", -1);
    EXPECT_EQ(d.keys().back(), "k10");
    EXPECT_EQ(d["k10"].integerValue(), -1);
}

TEST(Value, LargeDictionaryCanBeReadFromManyThreadsAtOnce) {
    Dictionary source;
    for (int i = 0; i < 500; ++i) source.set("k" + std::to_string(i), i);
    // No key of the copy is looked up before the threads start, so the very first lookups run side
    // by side; anything a lookup put off until first use would collide here.
    const Dictionary copy = source; // a fresh copy, as a reply handed between threads would be
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (copy["k" + std::to_string(i)].integerValue() != i) ++mismatches;
        });
    // The readers hold the locals by reference, so they must all end before the count is judged
    // and the locals go away.
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(Value, CopyIsDeep) {
    Value original;
    original.set("list", Array{1, 2});
    Value copy = original;
    // The append reaches an array nested inside the copy; were that array shared, the original's
    // list would have 3 elements too.
    copy.mutableDictionary()["list"].append(3);
    EXPECT_EQ(original["list"].size(), 2u);
    EXPECT_EQ(copy["list"].size(), 3u);
    EXPECT_NE(original, copy);
}

TEST(Value, DictionaryEqualityIgnoresOrder) {
    Dictionary a{{"x", 1}, {"y", 2}};
    Dictionary b{{"y", 2}, {"x", 1}};
    EXPECT_EQ(Value(a), Value(b));
}

TEST(Value, ReadingAChangeableValueChangesNothingAndNeverThrows) {
    // What a screen keeps of a reply is not const, and a row of it may be of
    // any kind: reading it must neither insert, convert nor throw.
    Value rows = Array{1, "x", Array{}, true, nullptr, Dictionary{{"id", 7}}};
    // The rows are reached without const, so the readings below go through whatever overloads a
    // changeable Value offers.
    for (Value& row : rows.mutableArray()) {
        const Value before = row;
        EXPECT_NO_THROW({
            (void)row["id"].integerValue();
            (void)row.dictionary().find("id");
            (void)row.array().size();
        });
        EXPECT_EQ(row, before) << before.description();
    }
    Value missing;
    EXPECT_TRUE(missing["key"].isNull());
    EXPECT_TRUE(missing.array().empty());
    EXPECT_TRUE(missing.isNull()) << "reading a null never makes it a container";
}

TEST(Value, AStringReadsAsTheNumberItStartsWith) {
    // Both readings come from the same leading number but overflow differently: "1e400" gives
    // INT64_MAX as an integer and HUGE_VAL as a double. An exponent without digits is dropped, so
    // "1e" is 1, and "0x10" stops after its 0.
    struct Case {
        const char* text;
        std::int64_t integer;
        double number;
    } cases[] = {
        {"12", 12, 12},
        {" +12 posts", 12, 12},
        {"-3", -3, -3},
        {"2.75", 2, 2.75},
        {"1e3", 1000, 1000},
        {"1e400", INT64_MAX, HUGE_VAL},
        {"-1e400", INT64_MIN, -HUGE_VAL},
        {"9223372036854775808", INT64_MAX, 9223372036854775808.0},
        {"1e", 1, 1},
        {"inf", 0, 0},
        {"NaN", 0, 0},
        {"0x10", 0, 0},
        {"", 0, 0},
        {"many", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value(c.text).integerValue(), c.integer) << c.text;
        EXPECT_EQ(Value(c.text).doubleValue(), c.number) << c.text;
    }
    EXPECT_EQ(Value("1e400").integerValue(), Value::decimal("1e999").integerValue())
        << "a number written as text reads as the same number written plainly";
    // Here the absence of a number can be told from zero, which integerValue() and doubleValue()
    // cannot do.
    EXPECT_FALSE(Value::leadingNumber("inf"));
    EXPECT_EQ(Value::leadingNumber(" 3.5e2x"), 350.0);
}

TEST(Value, WritingThroughTheWrongKindThrows) {
    Value text("hello");
    EXPECT_THROW(text.append(1), std::logic_error);
    EXPECT_THROW(text.set("key", 1), std::logic_error);
    const Value& readOnly = text;
    EXPECT_TRUE(readOnly["key"].isNull());
}

TEST(Error, CarriesDescriptionAndUnderlyingError) {
    Error error = Error::withDescription("NKHTTPRequestErrorDomain", 1, "A connection failure occurred");
    error.setUnderlyingError(Error::withDescription("POSIX", 111, "Connection refused"));
    EXPECT_EQ(error.localizedDescription(), "A connection failure occurred");
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(error.underlyingError(), nullptr);
    EXPECT_EQ(error.underlyingError()->localizedDescription(), "Connection refused");
    // Without a description of its own, the error builds a general sentence from its domain and
    // code.
    EXPECT_EQ(Error("X", 3).localizedDescription(), "The operation couldn't be completed. (X error 3.)");
}
