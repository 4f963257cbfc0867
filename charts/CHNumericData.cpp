/*
 * Holds raw sample bytes together with their type and shape, builds them from arrays of values and
 * reads them back one sample at a time. The factories, copies and decoding all end in the
 * constructor, which asserts a supported type and accepts only a shape whose product equals the
 * number of samples. That number is not stored but derived from the byte length and the sample
 * size. Archives come in a keyed and a sequential layout, and for each of them the writer and the
 * reader have to change together.
 */
#include "charts/CHNumericData.h"

#include "charts/CHExceptions.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHUtilities.h"
#include "platform/foundation/Log.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zd {

namespace {

// memcpy is used because p is only a byte address: reading through a cast pointer could be
// misaligned and would break the aliasing rules.
template <typename T> T read(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void write(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// What the platform's string answers besides the number accessors.
bool respondsAsString(const Value& v, bool wide) { return v.isString() && wide; }

// A number's value as the integer T, the way its accessor reads it: an
// integer wraps to the width, a fraction is cut toward zero.
template <typename T> T integerOf(const Value& v) {
    // Decimals go through double, so digits beyond a double's precision are lost. The limits are
    // tested before the cast because converting an out-of-range double to an integer is undefined.
    // The test is >= since the largest int64 rounds up to 2^63 as a double, which no longer fits.
    if (v.isDecimal()) {
        double d = v.doubleValue();
        if (std::isnan(d)) return 0;
        using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
        if (d >= static_cast<double>(std::numeric_limits<Wide>::max())) return static_cast<T>(std::numeric_limits<Wide>::max());
        if (d <= static_cast<double>(std::numeric_limits<Wide>::min())) return static_cast<T>(std::numeric_limits<Wide>::min());
        // The value is cut to 64 bits first and then to T: 300.7 becomes 300 and, for an 8-bit
        // unsigned T, 44. Negative decimals do not get here for unsigned types, as the test above
        // has already returned 0.
        return static_cast<T>(static_cast<Wide>(d));
    }
    return static_cast<T>(v.integerValue());
}

// An element that does not answer the accessor is stored as 0, since integers have no
// not-a-number.
template <typename T> void writeInteger(std::uint8_t* p, const Value& element, bool responds) {
    write<T>(p, responds ? integerOf<T>(element) : T(0));
}

const bool registered = [] {
    NSCoder::registerClass("CHNumericData", [](NSCoder& coder) -> Ref<Object> { return CHNumericData::initWithCoder(coder); });
    // initWithCoder builds the immutable class whichever name was archived, so the mutable entry
    // converts the result.
    NSCoder::registerClass("CHMutableNumericData", [](NSCoder& coder) -> Ref<Object> {
        auto data = CHNumericData::initWithCoder(coder);
        return data ? data->mutableCopy() : nullptr;
    });
    return true;
}();

} // namespace

CHNumericData::CHNumericData(Data data, CHNumericDataType dataType, std::optional<CHShape> shape) {
    (void)registered;
    CHParameterAssertText(CHDataTypeIsSupported(dataType), "CHDataTypeIsSupported(newDataType)");
    data_ = std::move(data);
    dataType_ = dataType;
    // data_ and dataType_ must be set before this point, as numberOfSamples() reads both. 96 bytes
    // of 8-byte samples are 12 samples, so {3, 4} is accepted and {3, 5} raises.
    if (shape) {
        std::size_t product = shapeProduct(*shape);
        if (product != numberOfSamples())
            CHRaise(CHNumericDataException, format("Shape product (%zu) does not match data size (%zu)", product,
                                                   numberOfSamples()));
        shape_ = std::move(*shape);
    } else {
        shape_ = {numberOfSamples()};
    }
}

// An empty shape gives 1, so it fits a single sample, and a lone zero entry gives 0. Testing the
// entry for zero also guards the division.
std::size_t CHNumericData::shapeProduct(const CHShape& shape) {
    std::size_t product = 1;
    for (std::size_t entry : shape) {
        // An overflowing product matches no buffer; saturate so it is refused.
        if (entry != 0 && product > std::numeric_limits<std::size_t>::max() / entry) return std::numeric_limits<std::size_t>::max();
        product *= entry;
    }
    return product;
}

Ref<CHNumericData> CHNumericData::numericDataWithData(Data data, CHNumericDataType dataType, std::optional<CHShape> shape) {
    return make<CHNumericData>(std::move(data), dataType, std::move(shape));
}

Ref<CHNumericData> CHNumericData::numericDataWithData(Data data, std::string_view dataTypeString,
                                                      std::optional<CHShape> shape) {
    return make<CHNumericData>(std::move(data), CHDataTypeWithDataTypeString(dataTypeString), std::move(shape));
}

Ref<CHNumericData> CHNumericData::numericDataWithArray(const Array& array, CHNumericDataType dataType,
                                                       std::optional<CHShape> shape) {
    return make<CHNumericData>(dataFromArray(array, dataType), dataType, std::move(shape));
}

Ref<CHNumericData> CHNumericData::numericDataWithArray(const Array& array, std::string_view dataTypeString,
                                                       std::optional<CHShape> shape) {
    return numericDataWithArray(array, CHDataTypeWithDataTypeString(dataTypeString), std::move(shape));
}

// Rounds down, so bytes after the last whole sample are not counted: 10 bytes of 4-byte samples
// are 2 samples. A sample size of 0 gives 0 instead of dividing by zero.
std::size_t CHNumericData::numberOfSamples() const {
    return dataType_.sampleBytes == 0 ? 0 : data_.size() / dataType_.sampleBytes;
}

// The pointer leads into data_, so it must not be kept across a resize, which the mutable class
// can do. An index past the end gives null.
const void* CHNumericData::samplePointer(std::size_t index) const {
    if (index >= numberOfSamples()) return nullptr;
    return data_.data() + index * dataType_.sampleBytes;
}

Value CHNumericData::sampleValue(std::size_t index) const {
    auto* p = static_cast<const std::uint8_t*>(samplePointer(index));
    // The type is checked before the pointer, so an undefined type raises even for an index out of
    // range.
    if (dataType_.dataTypeFormat == CHUndefinedDataType)
        CHRaise(NSInvalidArgumentException, "Unsupported data type (CHUndefinedDataType)");
    if (!p) return {};
    switch (dataType_.dataTypeFormat) {
    case CHIntegerDataType:
        switch (dataType_.sampleBytes) {
        case 1: return static_cast<long long>(read<std::int8_t>(p));
        case 2: return static_cast<long long>(read<std::int16_t>(p));
        case 4: return static_cast<long long>(read<std::int32_t>(p));
        case 8: return static_cast<long long>(read<std::int64_t>(p));
        }
        break;
    case CHUnsignedIntegerDataType:
        switch (dataType_.sampleBytes) {
        case 1: return static_cast<long long>(read<std::uint8_t>(p));
        case 2: return static_cast<long long>(read<std::uint16_t>(p));
        case 4: return static_cast<long long>(read<std::uint32_t>(p));
        case 8: {
            std::uint64_t v = read<std::uint64_t>(p);
            // Values from 2^63 (9223372036854775808) up do not fit a signed 64-bit integer, so
            // they are returned as decimals instead of turning negative.
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return CHDecimalNumber(NSDecimalFromUInt64(v));
            return static_cast<long long>(v);
        }
        }
        break;
    case CHFloatingPointDataType:
    case CHComplexFloatingPointDataType: {
        // A complex sample holds two components, so its size is twice that of a plain one: 8 bytes
        // for float, 16 for double. The reads below return the first component alone.
        bool single = dataType_.sampleBytes == (dataType_.dataTypeFormat == CHFloatingPointDataType ? 4u : 8u);
        bool dbl = dataType_.sampleBytes == (dataType_.dataTypeFormat == CHFloatingPointDataType ? 8u : 16u);
        if (single) return static_cast<double>(read<float>(p));
        if (dbl) return read<double>(p);
        break;
    }
    case CHDecimalDataType:
        if (dataType_.sampleBytes == sizeof(NSDecimal)) return CHDecimalNumber(read<NSDecimal>(p));
        break;
    default: break;
    }
    // A sample size that the format has no case for ends here, as an empty Value.
    return {};
}

Array CHNumericData::sampleArray() const {
    Array samples;
    std::size_t n = numberOfSamples();
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) samples.push_back(sampleValue(i));
    return samples;
}

std::string CHNumericData::description() const {
    std::string text = format("<<%s: %p> [", classForCoder().c_str(), static_cast<const void*>(this));
    std::size_t n = numberOfSamples();
    for (std::size_t i = 0; i < n; ++i) {
        if (i) text += ',';
        text += ' ';
        text += sampleValue(i).stringValue();
    }
    text += " ] {";
    text += dataType_.dataTypeFormat == CHUndefinedDataType ? std::string("undefined")
                                                            : CHDataTypeStringFromDataType(dataType_);
    text += ", (";
    for (std::size_t i = 0; i < shape_.size(); ++i) text += (i ? ", " : "") + std::to_string(shape_[i]);
    text += ")}>";
    return text;
}

Ref<CHNumericData> CHNumericData::copy() const { return make<CHNumericData>(data_, dataType_, shape_); }

Ref<CHMutableNumericData> CHNumericData::mutableCopy() const {
    return make<CHMutableNumericData>(data_, dataType_, shape_);
}

// Writes one sample per element in array order. An element that cannot be read as a number still
// takes its slot, as 0 in integer types and as NaN in floating point and decimal ones, so later
// samples keep their index.
Data CHNumericData::dataFromArray(const Array& array, CHNumericDataType dataType) {
    CHParameterAssertText(CHDataTypeIsSupported(dataType), "CHDataTypeIsSupported(newDataType)");
    CHParameterAssertText(dataType.dataTypeFormat != CHUndefinedDataType,
                          "newDataType.dataTypeFormat != CHUndefinedDataType");
    CHParameterAssertText(dataType.dataTypeFormat != CHComplexFloatingPointDataType,
                          "newDataType.dataTypeFormat != CHComplexFloatingPointDataType");
    Data data(array.size() * dataType.sampleBytes, 0);
    std::uint8_t* p = data.data();
    for (const Value& element : array) {
        bool number = element.isNumber();
        switch (dataType.dataTypeFormat) {
        case CHIntegerDataType:
            switch (dataType.sampleBytes) {
            case 1: writeInteger<std::int8_t>(p, element, number); break;
            case 2: writeInteger<std::int16_t>(p, element, number); break;
            case 4: writeInteger<std::int32_t>(p, element, number); break;
            // Among the integer types only this one also reads strings; a string bound for a
            // 4-byte integer is stored as 0.
            case 8: writeInteger<std::int64_t>(p, element, number || respondsAsString(element, true)); break;
            }
            break;
        case CHUnsignedIntegerDataType:
            switch (dataType.sampleBytes) {
            case 1: writeInteger<std::uint8_t>(p, element, number); break;
            case 2: writeInteger<std::uint16_t>(p, element, number); break;
            case 4: writeInteger<std::uint32_t>(p, element, number); break;
            case 8: writeInteger<std::uint64_t>(p, element, number); break;
            }
            break;
        case CHFloatingPointDataType: {
            // Strings are asked for their double value at both widths. Other non-numbers become
            // NaN, so a gap in the array stays distinct from a real 0.
            bool responds = number || element.isString();
            double v = responds ? element.doubleValue() : std::numeric_limits<double>::quiet_NaN();
            if (dataType.sampleBytes == 4)
                write<float>(p, static_cast<float>(v));
            else
                write<double>(p, v);
            break;
        }
        case CHDecimalDataType:
            write<NSDecimal>(p, number ? CHDecimalFromNumber(element) : CHDecimalNaN());
            break;
        default: break;
        }
        p += dataType.sampleBytes;
    }
    // The loop wrote the samples in the machine's own order, so one pass at the end swaps the
    // whole buffer. This takes the machine to be little-endian.
    if (dataType.byteOrder == CFByteOrderBigEndian) swapByteOrderForData(data, dataType.sampleBytes);
    return data;
}

void CHNumericData::encodeWithCoder(NSCoder& coder) const {
    // Without keys only the order identifies a value: data, format, sample size, byte order,
    // shape. initWithCoder must read them in the same order.
    if (!coder.allowsKeyedCoding()) {
        coder.encodeSequentialData(data_);
        coder.encodeSequentialValue(static_cast<int>(dataType_.dataTypeFormat));
        coder.encodeSequentialValue(static_cast<unsigned>(dataType_.sampleBytes));
        coder.encodeSequentialValue(static_cast<int>(dataType_.byteOrder));
        Array shape;
        for (std::size_t entry : shape_) shape.push_back(static_cast<unsigned long long>(entry));
        coder.encodeSequentialValue(shape);
        return;
    }
    std::string prefix = classForCoder();
    // A mutable buffer writes "data" and "shape" without a prefix but its type fields with one.
    // The reader tells the classes apart by the plain "data" key, so these names have to stay as
    // they are.
    bool plainKeys = isMutable();
    coder.encodeData(data_, plainKeys ? "data" : prefix + ".data");
    coder.encodeInteger(dataType_.dataTypeFormat, prefix + ".dataType.dataTypeFormat");
    coder.encodeInteger(dataType_.sampleBytes, prefix + ".dataType.sampleBytes");
    coder.encodeInteger(dataType_.byteOrder, prefix + ".dataType.byteOrder");
    Array shape;
    for (std::size_t entry : shape_) shape.push_back(static_cast<unsigned long long>(entry));
    coder.encodeValue(shape, plainKeys ? "shape" : prefix + ".shape");
}

Ref<CHNumericData> CHNumericData::initWithCoder(NSCoder& coder) {
    Data data;
    std::int64_t format = 0, sampleBytes = 0, byteOrder = 0;
    Value shapeValue;
    if (!coder.allowsKeyedCoding()) {
        data = coder.decodeSequentialData();
        format = coder.decodeSequentialValue().integerValue();
        sampleBytes = coder.decodeSequentialValue().integerValue();
        byteOrder = coder.decodeSequentialValue().integerValue();
        shapeValue = coder.decodeSequentialValue();
    } else {
        // Which class wrote it shows in its keys.
        bool plainKeys = coder.containsValueForKey("data");
        std::string prefix = plainKeys ? "CHMutableNumericData" : "CHNumericData";
        data = coder.decodeData(plainKeys ? "data" : prefix + ".data");
        format = coder.decodeInteger(prefix + ".dataType.dataTypeFormat");
        sampleBytes = coder.decodeInteger(prefix + ".dataType.sampleBytes");
        byteOrder = coder.decodeInteger(prefix + ".dataType.byteOrder");
        shapeValue = coder.decodeValue(plainKeys ? "shape" : prefix + ".shape");
    }
    // The ranges are checked on the 64-bit values before the casts below, since a sample size of
    // 4294967304 would narrow to 8 and look valid.
    if (format < 0 || format > CHDecimalDataType || sampleBytes < 0 || sampleBytes > UINT32_MAX || byteOrder < 0 ||
        byteOrder > CFByteOrderBigEndian)
        coder.failDecoding("numeric data with an unknown sample type");
    // Anything but an array leaves the shape unset, and the constructor then puts the samples in
    // one dimension.
    std::optional<CHShape> shape;
    if (shapeValue.isArray()) {
        shape.emplace();
        for (const Value& entry : shapeValue.array()) {
            // JSON readers hand integers back as decimal text.
            bool whole = entry.isNumber() && entry.doubleValue() == double(entry.integerValue());
            // An entry of 2.5 fails because its integer value, 2, differs from it; a negative
            // count fails as well.
            if (!whole || entry.integerValue() < 0) coder.failDecoding("numeric data shape is not a list of counts");
            shape->push_back(static_cast<std::size_t>(entry.integerValue()));
        }
    }
    // A CHException raised during construction, such as for a shape that does not match the data,
    // is turned into a decoding failure with the same reason.
    try {
        return make<CHNumericData>(std::move(data),
                                   CHDataType(static_cast<CHDataTypeFormat>(format), static_cast<std::uint32_t>(sampleBytes),
                                              static_cast<CFByteOrder>(byteOrder)),
                                   std::move(shape));
    } catch (const CHException& refused) {
        coder.failDecoding(refused.reason());
    }
    return nullptr;
}

} // namespace zd
