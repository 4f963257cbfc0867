/*
 * Checks the conversion of numeric samples between integer, floating point, complex and decimal
 * types, widths and byte orders, both into a new object and in place. Most tests lay samples out
 * as raw bytes, name their type with a string such as "<i4", convert, and compare sample values or
 * the resulting bytes. bytesOf copies in the machine's own byte order while the type strings say
 * little-endian, so the expected values hold on a little-endian machine.
 */
#include "charts/CHExceptions.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace zd {
namespace {

template <typename T> Data bytesOf(std::initializer_list<T> values) {
    Data data(values.size() * sizeof(T));
    std::memcpy(data.data(), values.begin(), data.size());
    return data;
}

// Returns the first sample only, so each case needs just one; the check that the sample count
// survives runs for every case.
Value converted(Data source, const char* from, const char* to) {
    auto data = CHNumericData::numericDataWithData(std::move(source), from);
    auto result = data->dataByConvertingToDataType(CHDataTypeWithDataTypeString(to));
    EXPECT_EQ(result->numberOfSamples(), data->numberOfSamples());
    return result->sampleValue(0);
}

TEST(TypeConversion, SingleSamples) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Narrowing between integers keeps the low bytes: 70000 - 65536 = 4464, and -5 in four
    // unsigned bytes is 4294967296 - 5 = 4294967291. Widening keeps the sign, so -1 becomes 65535.
    // Fractions are cut toward zero, and a complex source gives its real part. 300.0 wraps to 300
    // - 256 = 44 in one byte, yet 5e9 in two bytes is expected as 65535, not the 61952 that
    // wrapping alone would leave.
    struct Case {
        Data source;
        const char* from;
        const char* to;
        Value expected;
    } cases[] = {
        {bytesOf<std::int8_t>({-1}), "<i1", "<u1", Value(255)},
        {bytesOf<std::int8_t>({-1}), "<i1", "<u2", Value(65535)},
        {bytesOf<std::uint8_t>({255}), "<u1", "<i2", Value(255)},
        {bytesOf<std::int64_t>({-5}), "<i8", "<u4", Value(4294967291u)},
        {bytesOf<std::int32_t>({70000}), "<i4", "<i2", Value(4464)},
        {bytesOf<double>({-2.7}), "<f8", "<i4", Value(-2)},
        {bytesOf<double>({300.0}), "<f8", "<i1", Value(44)},
        {bytesOf<double>({1.5}), "<f8", "<c16", Value(1.5)},
        {bytesOf<double>({2.5, 7.0}), "<c16", "<f8", Value(2.5)},
        {bytesOf<float>({2.5f, 7.0f}), "<c8", "<c16", Value(2.5)},
        {bytesOf<std::int16_t>({-12}), "<i2", "<d20", Value::decimal("-12")},
        {bytesOf<double>({0.25}), "<f8", "<d20", Value::decimal("0.25")},
        {bytesOf<std::uint64_t>({1ull << 40}), "<u8", "<f4", Value(1099511627776.0)},
        // Out of range and NaN saturate or give 0 instead of undefined behaviour.
        {bytesOf<double>({1e30}), "<f8", "<i4", Value(2147483647)},
        {bytesOf<double>({-1e30}), "<f8", "<i8", Value(std::numeric_limits<long long>::min())},
        {bytesOf<double>({-3.0}), "<f8", "<u4", Value(0)},
        {bytesOf<double>({nan}), "<f8", "<i8", Value(0)},
        {bytesOf<float>({5e9f}), "<f4", "<u2", Value(65535)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.source, c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(TypeConversion, DecimalsConvertThroughTheDecimalHelpers) {
    // The samples are copied as whole NSDecimal structures. As integers, -3.75 is cut to -3 and
    // 1e30 stops at the largest four-byte value.
    NSDecimal samples[2] = {*NSDecimalFromString("-3.75"), *NSDecimalFromString("1e30")};
    Data data(sizeof samples);
    std::memcpy(data.data(), samples, sizeof samples);
    auto decimals = CHNumericData::numericDataWithData(data, "<d20");
    auto ints = decimals->dataByConvertingToType(CHIntegerDataType, 4, CFByteOrderLittleEndian);
    EXPECT_EQ(ints->sampleArray(), (Array{Value(-3), Value(2147483647)}));
    auto doubles = decimals->dataByConvertingToType(CHFloatingPointDataType, 8, CFByteOrderLittleEndian);
    EXPECT_EQ(doubles->sampleValue(0).doubleValue(), -3.75);
    EXPECT_EQ(doubles->sampleValue(1).doubleValue(), 1e30);
}

TEST(TypeConversion, ByteOrdersSwapAroundTheConversion) {
    auto big = CHNumericData::numericDataWithData(Data{0x00, 0x01}, ">i2");
    // The source has to be swapped before it is widened: 00 01 is 1 in big-endian order, while
    // unswapped it would read as 256.
    auto little = big->dataByConvertingToType(CHIntegerDataType, 4, CFByteOrderLittleEndian);
    EXPECT_EQ(little->data(), (Data{0x01, 0x00, 0x00, 0x00}));
    auto back = little->dataByConvertingToType(CHIntegerDataType, 2, CFByteOrderBigEndian);
    EXPECT_EQ(back->data(), (Data{0x00, 0x01}));

    auto bytes = CHNumericData::numericDataWithData(Data{0xff, 0x01}, "<i1");
    // Single bytes have no order to swap, so the data stays ff 01, but the new order and the
    // unsigned format are still recorded.
    auto unsignedBig = bytes->dataByConvertingToType(CHUnsignedIntegerDataType, 1, CFByteOrderBigEndian);
    EXPECT_EQ(unsignedBig->data(), bytes->data());
    EXPECT_EQ(unsignedBig->byteOrder(), CFByteOrderBigEndian);
    EXPECT_EQ(unsignedBig->dataTypeFormat(), CHUnsignedIntegerDataType);

    Data eight = bytesOf<std::uint64_t>({0x0102030405060708ull});
    CHNumericData::swapByteOrderForData(eight, 8);
    EXPECT_EQ(eight, (Data{1, 2, 3, 4, 5, 6, 7, 8}));
    Data twenty(20, 7);
    CHNumericData::swapByteOrderForData(twenty, 20);
    EXPECT_EQ(twenty, Data(20, 7));
}

TEST(TypeConversion, MutableDataConvertsInPlace) {
    auto data = CHMutableNumericData::numericDataWithData(bytesOf<double>({0.1, -2.5, 3e38}), "<f8");
    // Three samples shrink from 24 bytes to 12. 0.1 comes back as the nearest float widened again,
    // -2.5 is exact in both widths, and 3e38 still lies below the float limit of about 3.4e38.
    data->setDataType(CHDataTypeWithDataTypeString("<f4"));
    EXPECT_EQ(data->length(), 12u);
    EXPECT_EQ(data->shape(), (CHShape{3}));
    EXPECT_EQ(data->sampleArray(), (Array{Value(double(0.1f)), Value(-2.5), Value(double(3e38f))}));

    // Growing: every sample moves to a larger buffer.
    data->setSampleBytes(8);
    EXPECT_EQ(data->length(), 24u);
    EXPECT_EQ(data->sampleValue(1), Value(-2.5));

    auto ints = CHMutableNumericData::numericDataWithData(bytesOf<std::int32_t>({1, 0x01020304}), "<i4");
    ints->setByteOrder(CFByteOrderLittleEndian);
    EXPECT_EQ(ints->data(), (bytesOf<std::int32_t>({1, 0x01020304})));
    ints->setByteOrder(CFByteOrderBigEndian);
    EXPECT_EQ(ints->data(), (Data{0, 0, 0, 1, 1, 2, 3, 4}));
    // The samples are big-endian at this point and have to be swapped before the cut: 0x01020304
    // keeps its low half, 0x0304.
    ints->convertToType(CHIntegerDataType, 2, CFByteOrderLittleEndian);
    EXPECT_EQ(ints->sampleArray(), (Array{Value(1), Value(0x0304)}));
}

TEST(TypeConversion, ParameterChecksLeaveTheReceiverAlone) {
    // An object of undefined type can be made; it is the conversion that throws, with the failed
    // condition in the reason.
    auto undefined = CHNumericData::numericDataWithData(Data(4), CHDataType(CHUndefinedDataType, 4, CFByteOrderLittleEndian));
    try {
        undefined->dataByConvertingToType(CHIntegerDataType, 4, CFByteOrderLittleEndian);
        FAIL() << "no exception";
    } catch (const CHException& e) {
        EXPECT_NE(e.reason().find("myDataType.dataTypeFormat != CHUndefinedDataType"), std::string::npos);
    }
    auto data = CHMutableNumericData::numericDataWithData(bytesOf<std::int32_t>({5}), "<i4");
    // Value, byte order and width are read only after all three refusals, so a setter that changed
    // anything before throwing would show up below.
    EXPECT_THROW(data->setDataType(CHDataType(CHDecimalDataType, 20, CFByteOrderBigEndian)), CHException);
    EXPECT_THROW(data->setDataType(CHDataType(CHUndefinedDataType, 4, CFByteOrderLittleEndian)), CHException);
    EXPECT_THROW(data->setByteOrder(CFByteOrderUnknown), CHException);
    EXPECT_EQ(data->sampleValue(0), Value(5));
    EXPECT_EQ(data->byteOrder(), CFByteOrderLittleEndian);
    EXPECT_EQ(data->sampleBytes(), 4u);
}

TEST(TypeConversion, EveryPairOfTypesRoundTripsSmallIntegers) {
    // All three fit the narrowest type, a signed byte up to 127, and are exact in each floating
    // type, so no pair of types may change them.
    const double expected[] = {0, 7, 100};
    const char* types[] = {"<i1", "<i2", "<i4", "<i8", "<u1", "<u2", "<u4", "<u8", "<f4", "<f8", "<c8", "<c16", "<d20"};
    for (const char* from : types) {
        // The complex sources are made as "<f8" first and then converted to the type under test.
        auto source = CHNumericData::numericDataWithArray(Array{Value(0), Value(7), Value(100)},
                                                          std::string(from) == "<c8" || std::string(from) == "<c16" ? "<f8" : from)
                          ->dataByConvertingToDataType(CHDataTypeWithDataTypeString(from));
        for (const char* to : types) {
            auto result = source->dataByConvertingToDataType(CHDataTypeWithDataTypeString(to));
            ASSERT_EQ(result->numberOfSamples(), 3u) << from << " -> " << to;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(result->sampleValue(i).doubleValue(), expected[i]) << from << " -> " << to;
        }
    }
}

} // namespace
} // namespace zd
