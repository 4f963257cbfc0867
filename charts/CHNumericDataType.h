// CHNumericDataType: what one sample of a numeric buffer is.
//
// A descriptor names the sample's format (signed or unsigned integer,
// floating point, complex, decimal), its size in bytes and its byte order.
// Its compact text form is the byte-order character, the format letter and
// the size: "<f8" is a little-endian double, ">i2" a big-endian 16-bit
// integer ("=" means the host order, which is little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

enum CHDataTypeFormat : std::int32_t {
    CHUndefinedDataType = 0,
    CHIntegerDataType = 1,
    CHUnsignedIntegerDataType = 2,
    CHFloatingPointDataType = 3,
    CHComplexFloatingPointDataType = 4,
    CHDecimalDataType = 5,
};

// The platform's byte-order codes.
enum CFByteOrder : std::int32_t {
    CFByteOrderUnknown = 0,
    CFByteOrderLittleEndian = 1,
    CFByteOrderBigEndian = 2,
};
inline constexpr CFByteOrder CFByteOrderGetCurrent = CFByteOrderLittleEndian;

struct CHNumericDataType {
    CHDataTypeFormat dataTypeFormat = CHUndefinedDataType;
    std::uint32_t sampleBytes = 0;
    CFByteOrder byteOrder = CFByteOrderUnknown;
};

CHNumericDataType CHDataType(CHDataTypeFormat format, std::uint32_t sampleBytes, CFByteOrder byteOrder);
bool CHDataTypeEqualToDataType(const CHNumericDataType& a, const CHNumericDataType& b);
bool CHDataTypeIsSupported(const CHNumericDataType& type);
// Raises NSGenericException for an unknown format letter or byte-order
// character, and an internal-inconsistency exception for a string shorter
// than three characters or a size below 1.
CHNumericDataType CHDataTypeWithDataTypeString(std::string_view dataTypeString);
// Raises NSGenericException for the undefined format. Byte order 0 has no
// character, so its string cannot be read back.
std::string CHDataTypeStringFromDataType(const CHNumericDataType& type);

} // namespace zd
