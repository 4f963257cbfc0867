// CHMutableNumericData: the numeric buffer a plot's cache fills in place.
//
// It adds writable bytes, a shape that resizes the buffer (cutting samples
// or appending zeros) and setters that convert the samples to another
// type, size or byte order in place, reusing the buffer unless the samples
// grow.
#pragma once

#include "charts/CHNumericData.h"

namespace zd {

class CHMutableNumericData final : public CHNumericData {
public:
    static Ref<CHMutableNumericData> numericDataWithData(Data data, CHNumericDataType dataType,
                                                         std::optional<CHShape> shape = std::nullopt);
    static Ref<CHMutableNumericData> numericDataWithData(Data data, std::string_view dataTypeString,
                                                         std::optional<CHShape> shape = std::nullopt);

    CHMutableNumericData(Data data, CHNumericDataType dataType, std::optional<CHShape> shape);

    std::uint8_t* mutableBytes() { return data_.data(); }
    // The buffer becomes product × sampleBytes long.
    void setShape(CHShape shape);

    // Converts the samples; the shape stays. Does nothing for the current
    // type; raises (changing nothing) for the checks conversion makes.
    void setDataType(CHNumericDataType newDataType);
    void setDataTypeFormat(CHDataTypeFormat format);
    void setSampleBytes(std::uint32_t sampleBytes);
    void setByteOrder(CFByteOrder byteOrder);
    void convertToType(CHDataTypeFormat format, std::uint32_t sampleBytes, CFByteOrder byteOrder);

    Ref<CHNumericData> copy() const override;
    std::string classForCoder() const override { return "CHMutableNumericData"; }

protected:
    bool isMutable() const override { return true; }
};

} // namespace zd
