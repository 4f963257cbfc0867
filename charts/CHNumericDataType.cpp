/*
 * Parses, checks and prints the short text form of a sample descriptor. Three helpers each read
 * their own part of the string and raise on bad input, and the string constructor combines their
 * results. Parsing does not ask whether the result is supported: "<i3" parses, and the separate
 * support check then rejects it.
 */
#include "charts/CHNumericDataType.h"

#include "charts/CHExceptions.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace zd {

namespace {

// Three characters are the least that hold an order, a format and one digit. Each helper calls
// this itself, so its indexing stays in range whatever the calling order.
void requireLength(std::string_view text) {
    if (text.size() <= 2) CHRaise(NSInternalInconsistencyException, "dataTypeString is too short");
}

CHDataTypeFormat DataTypeForDataTypeString(std::string_view text) {
    requireLength(text);
    switch (std::tolower(static_cast<unsigned char>(text[1]))) {
    case 'i': return CHIntegerDataType;
    case 'u': return CHUnsignedIntegerDataType;
    case 'f': return CHFloatingPointDataType;
    case 'c': return CHComplexFloatingPointDataType;
    case 'd': return CHDecimalDataType;
    default: CHRaise(NSGenericException, "Unknown type in dataTypeString");
    }
}

std::uint32_t SampleBytesForDataTypeString(std::string_view text) {
    requireLength(text);
    // Leading digits, as the platform's integer reading takes them.
    std::string digits(text.substr(2));
    // Reading stops at the first non-digit, so "<f8x" gives 8, while "<fx" gives 0 and raises
    // below.
    long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (value < 1) CHRaise(NSInternalInconsistencyException, "sample bytes is negative.");
    // Clamping keeps the narrowing cast from wrapping: 4294967297 would otherwise come out as a
    // size of 1.
    if (value > UINT32_MAX) value = UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

CFByteOrder ByteOrderForDataTypeString(std::string_view text) {
    requireLength(text);
    switch (text[0]) {
    case '<':
    // Since "=" is stored as little-endian, "=f8" prints back as "<f8".
    case '=': return CFByteOrderLittleEndian;
    case '>': return CFByteOrderBigEndian;
    default: CHRaise(NSGenericException, "Unknown byte order in dataTypeString");
    }
}

} // namespace

CHNumericDataType CHDataType(CHDataTypeFormat format, std::uint32_t sampleBytes, CFByteOrder byteOrder) {
    return {format, sampleBytes, byteOrder};
}

bool CHDataTypeEqualToDataType(const CHNumericDataType& a, const CHNumericDataType& b) {
    return a.dataTypeFormat == b.dataTypeFormat && a.sampleBytes == b.sampleBytes && a.byteOrder == b.byteOrder;
}

// An undefined format passes with any size, even 0, and byte order 0 passes for integers and
// floats, so code that needs real numbers must exclude both itself.
bool CHDataTypeIsSupported(const CHNumericDataType& type) {
    bool anyOrder = type.byteOrder >= CFByteOrderUnknown && type.byteOrder <= CFByteOrderBigEndian;
    bool hostOrder = type.byteOrder == CFByteOrderLittleEndian;
    std::uint32_t size = type.sampleBytes;
    switch (type.dataTypeFormat) {
    case CHUndefinedDataType: return anyOrder;
    case CHIntegerDataType:
    case CHUnsignedIntegerDataType: return anyOrder && (size == 1 || size == 2 || size == 4 || size == 8);
    case CHFloatingPointDataType: return anyOrder && (size == 4 || size == 8);
    // Complex and decimal samples exist in host order only, which is why the byte swapping never
    // has to handle their layouts.
    case CHComplexFloatingPointDataType: return hostOrder && (size == 8 || size == 16);
    case CHDecimalDataType: return hostOrder && size == 20;
    }
    return false;
}

CHNumericDataType CHDataTypeWithDataTypeString(std::string_view dataTypeString) {
    CHNumericDataType type;
    type.dataTypeFormat = DataTypeForDataTypeString(dataTypeString);
    type.sampleBytes = SampleBytesForDataTypeString(dataTypeString);
    type.byteOrder = ByteOrderForDataTypeString(dataTypeString);
    return type;
}

std::string CHDataTypeStringFromDataType(const CHNumericDataType& type) {
    std::string text;
    switch (type.byteOrder) {
    case CFByteOrderLittleEndian: text = "<"; break;
    case CFByteOrderBigEndian: text = ">"; break;
    default: break;
    }
    switch (type.dataTypeFormat) {
    case CHIntegerDataType: text += 'i'; break;
    case CHUnsignedIntegerDataType: text += 'u'; break;
    case CHFloatingPointDataType: text += 'f'; break;
    case CHComplexFloatingPointDataType: text += 'c'; break;
    case CHDecimalDataType: text += 'd'; break;
    default: CHRaise(NSGenericException, "Unsupported data type");
    }
    return text + std::to_string(type.sampleBytes);
}

} // namespace zd
