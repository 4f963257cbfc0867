/*
 * Resizes and converts a sample buffer in place. The type setters funnel into setDataType, which
 * does the conversion, while a new shape changes only the buffer's length.
 */
#include "charts/CHMutableNumericData.h"

namespace zd {

CHMutableNumericData::CHMutableNumericData(Data data, CHNumericDataType dataType, std::optional<CHShape> shape)
    : CHNumericData(std::move(data), dataType, std::move(shape)) {}

Ref<CHMutableNumericData> CHMutableNumericData::numericDataWithData(Data data, CHNumericDataType dataType,
                                                                    std::optional<CHShape> shape) {
    return make<CHMutableNumericData>(std::move(data), dataType, std::move(shape));
}

Ref<CHMutableNumericData> CHMutableNumericData::numericDataWithData(Data data, std::string_view dataTypeString,
                                                                    std::optional<CHShape> shape) {
    return make<CHMutableNumericData>(std::move(data), CHDataTypeWithDataTypeString(dataTypeString), std::move(shape));
}

// Unlike the base class's copy, this one is mutable as well.
Ref<CHNumericData> CHMutableNumericData::copy() const { return mutableCopy(); }

void CHMutableNumericData::setShape(CHShape shape) {
    // With 8-byte samples, going from {2, 3} to {2, 2} cuts 48 bytes to 32 and drops the last two
    // samples; going back appends zeros, not the old values.
    std::size_t product = shapeProduct(shape);
    shape_ = std::move(shape);
    data_.resize(product * dataType_.sampleBytes, 0);
}

void CHMutableNumericData::setDataTypeFormat(CHDataTypeFormat format) {
    if (format == dataType_.dataTypeFormat) return;
    // dataType_ must not be changed here: setDataType would then take the new type for the current
    // one and leave the samples unconverted.
    CHNumericDataType type = dataType_;
    type.dataTypeFormat = format;
    setDataType(type);
}

void CHMutableNumericData::setSampleBytes(std::uint32_t sampleBytes) {
    if (sampleBytes == dataType_.sampleBytes) return;
    CHNumericDataType type = dataType_;
    type.sampleBytes = sampleBytes;
    setDataType(type);
}

void CHMutableNumericData::setByteOrder(CFByteOrder byteOrder) {
    if (byteOrder == dataType_.byteOrder) return;
    CHNumericDataType type = dataType_;
    type.byteOrder = byteOrder;
    setDataType(type);
}

void CHMutableNumericData::convertToType(CHDataTypeFormat format, std::uint32_t sampleBytes, CFByteOrder byteOrder) {
    // Changing all three at once avoids the in-between types that separate setters would pass
    // through.
    setDataType(CHDataType(format, sampleBytes, byteOrder));
}

} // namespace zd
