// CHNumericData: a typed buffer of samples, the cache behind every plot.
//
// The buffer holds raw sample bytes, a descriptor of one sample
// (CHNumericDataType) and a shape whose product is always the number of
// samples. Plots fill it from their data source and read samples back as
// numbers; CHMutableNumericData resizes and re-types its buffer in place.
// Conversions between the thirteen sample types and byte orders are the
// TypeConversion members, which work sample by sample on raw bytes.
#pragma once

#include "charts/CHNumericDataType.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class CHMutableNumericData;

using CHShape = std::vector<std::size_t>;

class CHNumericData : public Object, public NSCoding {
public:
    // Each raises when the descriptor is unsupported or the shape's product
    // differs from the number of samples; without a shape it is one
    // dimension of all the samples.
    static Ref<CHNumericData> numericDataWithData(Data data, CHNumericDataType dataType,
                                                  std::optional<CHShape> shape = std::nullopt);
    static Ref<CHNumericData> numericDataWithData(Data data, std::string_view dataTypeString,
                                                  std::optional<CHShape> shape = std::nullopt);
    // Numbers (Values) written as samples; undefined and complex types are
    // refused. An element that is no number of the kind gives 0 (NaN for
    // floating point, not-a-number for decimals).
    static Ref<CHNumericData> numericDataWithArray(const Array& array, CHNumericDataType dataType,
                                                   std::optional<CHShape> shape = std::nullopt);
    static Ref<CHNumericData> numericDataWithArray(const Array& array, std::string_view dataTypeString,
                                                   std::optional<CHShape> shape = std::nullopt);
    // Through the archive's keys (or its sequential values); a descriptor
    // or shape that does not fit the bytes refuses the archive.
    static Ref<CHNumericData> initWithCoder(NSCoder& coder);

    CHNumericData(Data data, CHNumericDataType dataType, std::optional<CHShape> shape);

    const Data& data() const { return data_; }
    const std::uint8_t* bytes() const { return data_.data(); }
    std::size_t length() const { return data_.size(); }
    const CHNumericDataType& dataType() const { return dataType_; }
    CHDataTypeFormat dataTypeFormat() const { return dataType_.dataTypeFormat; }
    std::uint32_t sampleBytes() const { return dataType_.sampleBytes; }
    CFByteOrder byteOrder() const { return dataType_.byteOrder; }
    const CHShape& shape() const { return shape_; }
    // 0 for a sample size of 0.
    std::size_t numberOfSamples() const;
    std::size_t numberOfDimensions() const { return shape_.size(); }

    // nullptr past the last sample.
    const void* samplePointer(std::size_t index) const;
    // The sample as a number, read in host byte order; null past the end.
    Value sampleValue(std::size_t index) const;
    Array sampleArray() const;
    std::string description() const;

    // A copy of the receiver's own class; mutableCopy is always mutable.
    virtual Ref<CHNumericData> copy() const;
    Ref<CHMutableNumericData> mutableCopy() const;

    static Data dataFromArray(const Array& array, CHNumericDataType dataType);

    // TypeConversion.
    Ref<CHNumericData> dataByConvertingToType(CHDataTypeFormat format, std::uint32_t sampleBytes,
                                              CFByteOrder byteOrder) const;
    Ref<CHNumericData> dataByConvertingToDataType(CHNumericDataType newDataType) const;
    // Writes one destination sample per source sample, in host byte order;
    // writes nothing when either type is none of the thirteen. The
    // destination must hold as many samples as the source.
    static void convertData(const Data& source, CHNumericDataType sourceType, Data& destination,
                            CHNumericDataType destinationType);
    // Reverses the bytes of every 2-, 4- or 8-byte sample; other sizes stay.
    static void swapByteOrderForData(Data& data, std::size_t sampleSize);

    std::string classForCoder() const override { return "CHNumericData"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    // The archive keys' class prefix and the keys of the data and shape.
    virtual bool isMutable() const { return false; }
    void checkConversion(const CHNumericDataType& newDataType) const;
    static std::size_t shapeProduct(const CHShape& shape);

    Data data_;
    CHNumericDataType dataType_;
    CHShape shape_;
};

} // namespace zd
