/*
 * Checks the typed sample buffers in four areas: type strings turned into descriptors and back,
 * descriptors checked for support, samples built from raw bytes or arrays, and resizing or copying
 * the result. A descriptor is a format, a width in bytes and a byte order, and the later tests
 * mostly give it in its short string form, such as "<i4". Refusals are part of the contract, so
 * raisedBy turns an exception into text and the tests compare its exact name and reason. The
 * expected values assume a little-endian host.
 */
#include "charts/CHExceptions.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHNumericData.h"
#include "charts/CHUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zd {
namespace {

// Runs the callable and folds a CHException into "name: reason". A normal return gives "nothing",
// so a missing exception shows up as a readable mismatch. Other exception types pass through to
// the test runner.
std::string raisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const CHException& e) {
        return e.name() + ": " + e.reason();
    }
    return "nothing";
}

TEST(NumericDataType, ParsesAndPrintsTypeStrings) {
    // The "=" prefix is expected to give the same little-endian result as "<". The rows also fix
    // that "F" reads like "f" and that the width is a decimal number which may have leading zeros,
    // so "=f08" is 8 bytes.
    struct Case {
        const char* text;
        CHNumericDataType type;
    } cases[] = {
        {"=f8", {CHFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {"=F8", {CHFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {"=f08", {CHFloatingPointDataType, 8, CFByteOrderLittleEndian}},
        {">i2", {CHIntegerDataType, 2, CFByteOrderBigEndian}},
        {"<u4", {CHUnsignedIntegerDataType, 4, CFByteOrderLittleEndian}},
        {"<c16", {CHComplexFloatingPointDataType, 16, CFByteOrderLittleEndian}},
        {"<d20", {CHDecimalDataType, 20, CFByteOrderLittleEndian}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CHDataTypeEqualToDataType(CHDataTypeWithDataTypeString(c.text), c.type)) << c.text;

    // Printing writes the explicit order sign, then the lower-case format letter, then the width
    // in bytes.
    EXPECT_EQ(CHDataTypeStringFromDataType(CHDataType(CHUnsignedIntegerDataType, 4, CFByteOrderBigEndian)), ">u4");
    EXPECT_EQ(CHDataTypeStringFromDataType(CHDataType(CHFloatingPointDataType, 8, CFByteOrderBigEndian)), ">f8");
    EXPECT_EQ(CHDataTypeStringFromDataType(CHDataType(CHIntegerDataType, 2, CFByteOrderLittleEndian)), "<i2");

    // "=f" fails because the width is absent, while "=f0" is long enough but has a width of zero,
    // which is refused with the message about negative sample bytes.
    struct Refusal {
        const char* text;
        const char* raised;
    } refusals[] = {
        {"=x4", "NSGenericException: Unknown type in dataTypeString"},
        {"=f", "NSInternalInconsistencyException: dataTypeString is too short"},
        {"=f0", "NSInternalInconsistencyException: sample bytes is negative."},
        {"?f4", "NSGenericException: Unknown byte order in dataTypeString"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(raisedBy([&] { CHDataTypeWithDataTypeString(r.text); }), r.raised) << r.text;
    // The undefined format is a usable descriptor elsewhere, but it has no letter to print.
    EXPECT_EQ(raisedBy([] { CHDataTypeStringFromDataType(CHDataType(CHUndefinedDataType, 4, CFByteOrderLittleEndian)); }),
              "NSGenericException: Unsupported data type");
}

TEST(NumericDataType, SupportedDescriptors) {
    // Support depends on the three fields together. An unknown byte order is accepted for a 4-byte
    // float but not for an 8-byte complex, and a 20-byte decimal is accepted in little-endian
    // order only. The undefined format takes even an odd width such as 7. The casts pass raw
    // numbers for the order and the format, and both are refused.
    struct Case {
        CHNumericDataType type;
        bool supported;
    } cases[] = {
        {{CHDecimalDataType, 20, CFByteOrderBigEndian}, false},
        {{CHDecimalDataType, 20, CFByteOrderLittleEndian}, true},
        {{CHComplexFloatingPointDataType, 8, CFByteOrderUnknown}, false},
        {{CHFloatingPointDataType, 2, CFByteOrderLittleEndian}, false},
        {{CHFloatingPointDataType, 4, CFByteOrderUnknown}, true},
        {{CHUndefinedDataType, 7, CFByteOrderUnknown}, true},
        {{CHIntegerDataType, 3, CFByteOrderLittleEndian}, false},
        {{CHIntegerDataType, 8, static_cast<CFByteOrder>(3)}, false},
        {{static_cast<CHDataTypeFormat>(6), 4, CFByteOrderLittleEndian}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CHDataTypeIsSupported(c.type), c.supported) << c.type.dataTypeFormat << "/" << c.type.sampleBytes;
}

TEST(NumericData, ShapeMustMatchTheSamples) {
    Data bytes24(24), bytes48(48);
    auto doubles = CHDataType(CHFloatingPointDataType, 8, CFByteOrderLittleEndian);
    // 24 bytes at 8 bytes each are 3 samples, so the shape {3} fits and {2, 3}, whose product is
    // 6, raises.
    EXPECT_EQ(CHNumericData::numericDataWithData(bytes24, doubles, CHShape{3})->numberOfSamples(), 3u);
    EXPECT_EQ(raisedBy([&] { CHNumericData::numericDataWithData(bytes24, doubles, CHShape{2, 3}); }),
              "CHNumericDataException: Shape product (6) does not match data size (3)");
    // Without a shape, the samples form one dimension as long as their count.
    EXPECT_EQ(CHNumericData::numericDataWithData(bytes24, doubles)->shape(), (CHShape{3}));
    EXPECT_EQ(CHNumericData::numericDataWithData(bytes48, doubles, CHShape{2, 3})->numberOfDimensions(), 2u);
    EXPECT_EQ(raisedBy([&] { CHNumericData::numericDataWithData(bytes24, CHDataType(CHDecimalDataType, 20, CFByteOrderBigEndian)); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: CHDataTypeIsSupported(newDataType)");
    // A sample size of 0 holds no samples rather than dividing by zero.
    auto empty = CHNumericData::numericDataWithData(bytes24, CHDataType(CHUndefinedDataType, 0, CFByteOrderUnknown));
    EXPECT_EQ(empty->numberOfSamples(), 0u);
    // The shape keeps its single dimension, now of length 0, instead of becoming an empty list.
    EXPECT_EQ(empty->shape(), (CHShape{0}));
}

TEST(NumericData, ArraysBecomeSamples) {
    // An entry that is not a number keeps its place, so indexes still match the source array. In
    // an integer buffer it becomes 0, and 2.5 is cut to 2.
    Array mixed = {Value(1), Value(Dictionary{}), Value(2.5)};
    auto ints = CHNumericData::numericDataWithArray(mixed, "<i4");
    EXPECT_EQ(ints->sampleArray(), (Array{Value(1), Value(0), Value(2)}));

    auto doubles = CHNumericData::numericDataWithArray(Array{Value(1.5), Value(Array{})}, "<f8");
    EXPECT_EQ(doubles->sampleValue(0).doubleValue(), 1.5);
    // Floating-point buffers can mark the non-number as NaN. It needs isnan because NaN never
    // equals itself.
    EXPECT_TRUE(std::isnan(doubles->sampleValue(1).doubleValue()));

    auto bigEndian = CHNumericData::numericDataWithArray(Array{Value(1), Value(2)}, ">i2");
    // Comparing raw bytes shows the stored order itself, which reading the samples back would
    // hide: 1 becomes 00 01.
    EXPECT_EQ(bigEndian->data(), (Data{0x00, 0x01, 0x00, 0x02}));

    auto decimals = CHNumericData::numericDataWithArray(Array{Value::decimal("0.1"), Value("x")}, "<d20");
    // The decimal goes in and comes out without passing through a double, which cannot hold 0.1
    // exactly.
    EXPECT_EQ(decimals->sampleValue(0), Value::decimal("0.1"));
    EXPECT_TRUE(NSDecimalIsNotANumber(CHDecimalFromNumber(decimals->sampleValue(1))));

    // Arrays cannot fill a complex buffer, although "<c8" is a valid type string.
    EXPECT_EQ(raisedBy([] { CHNumericData::numericDataWithArray(Array{Value(1)}, "<c8"); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: newDataType.dataTypeFormat != "
              "CHComplexFloatingPointDataType");
}

TEST(NumericData, SampleAccessStopsAtTheEnd) {
    auto data = CHNumericData::numericDataWithArray(Array{Value(7), Value(-8)}, "<i8");
    EXPECT_EQ(data->sampleValue(1), Value(-8));
    // Index 2 is the first one past two samples. Reading there gives a null value and a null
    // pointer instead of raising.
    EXPECT_TRUE(data->sampleValue(2).isNull());
    EXPECT_EQ(data->samplePointer(2), nullptr);
    // Sample 1 starts one 8-byte width into the buffer.
    EXPECT_EQ(data->samplePointer(1), data->bytes() + 8);
    std::string text = data->description();
    EXPECT_NE(text.find("[ 7, -8 ] {<i8, (2)}>"), std::string::npos) << text;

    // Four bytes of width 4 make one sample, so index 0 is in range and the exception comes from
    // the format alone.
    auto undefined = CHNumericData::numericDataWithData(Data(4), CHDataType(CHUndefinedDataType, 4, CFByteOrderLittleEndian));
    EXPECT_EQ(raisedBy([&] { undefined->sampleValue(0); }),
              "NSInvalidArgumentException: Unsupported data type (CHUndefinedDataType)");
}

TEST(NumericData, CopiesKeepTheirMutability) {
    auto plain = CHNumericData::numericDataWithArray(Array{Value(1)}, "<i4");
    EXPECT_FALSE(cast<CHMutableNumericData>(plain->copy()));
    auto mutableCopy = plain->mutableCopy();
    // Overwrites the lowest byte of the first sample. The original still reading 1 shows that the
    // two do not share a buffer.
    mutableCopy->mutableBytes()[0] = 9;
    EXPECT_EQ(plain->sampleValue(0), Value(1));
    EXPECT_TRUE(cast<CHMutableNumericData>(mutableCopy->copy()));
}

TEST(NumericData, MutableShapeResizesTheBuffer) {
    auto floats = CHMutableNumericData::numericDataWithData(Data(12), "<f4");
    float values[3] = {1, 2, 3};
    std::memcpy(floats->mutableBytes(), values, 12);
    // Growing from 3 to 5 samples lengthens the buffer from 12 to 20 bytes, keeps the old samples
    // in front and fills the new ones with zero. Shrinking to 1 leaves 4 bytes.
    floats->setShape({5});
    EXPECT_EQ(floats->length(), 20u);
    EXPECT_EQ(floats->sampleArray(), (Array{Value(1.0), Value(2.0), Value(3.0), Value(0.0), Value(0.0)}));
    floats->setShape({1});
    EXPECT_EQ(floats->length(), 4u);
}

} // namespace
} // namespace zd
