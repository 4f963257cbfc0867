// The conversion engine of the numeric buffers: one tight loop per pair of
// sample types over raw bytes, in host byte order, with the byte swaps
// around it for buffers kept in the other order.
#include "charts/CHExceptions.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHNumericData.h"
#include "charts/CHUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zd {

namespace {

// Two adjacent parts without padding, so a sample can be copied straight from and to raw bytes;
// the assertion below holds the sizes to those the descriptors use.
template <typename F> struct Complex {
    F real, imaginary;
};
static_assert(sizeof(Complex<float>) == 8 && sizeof(Complex<double>) == 16);

template <typename T> struct IsComplex : std::false_type {};
template <typename F> struct IsComplex<Complex<F>> : std::true_type {};

// Truncates toward zero into I; out of range saturates and NaN gives 0,
// where a plain conversion would be undefined.
template <typename I, typename F> I saturating(F value) {
    // NaN has to be caught first, because it fails both comparisons below and would reach the
    // cast.
    if (std::isnan(value)) return 0;
    // For unsigned targets the minimum is 0, so negative values become 0 here.
    if (value <= static_cast<F>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    // max() rounds up to a power of two as a float; anything from there is out of range.
    if (value >= static_cast<F>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(value);
}

// Picks the decimal accessor by destination type at compile time. The last branch is left with
// Complex<double> alone; both complex results get a zero imaginary part.
template <typename D> D fromDecimal(const NSDecimal& v) {
    if constexpr (std::is_same_v<D, std::int8_t>) return CHDecimalCharValue(v);
    else if constexpr (std::is_same_v<D, std::int16_t>) return CHDecimalShortValue(v);
    else if constexpr (std::is_same_v<D, std::int32_t>) return CHDecimalLongValue(v);
    else if constexpr (std::is_same_v<D, std::int64_t>) return CHDecimalLongLongValue(v);
    else if constexpr (std::is_same_v<D, std::uint8_t>) return CHDecimalUnsignedCharValue(v);
    else if constexpr (std::is_same_v<D, std::uint16_t>) return CHDecimalUnsignedShortValue(v);
    else if constexpr (std::is_same_v<D, std::uint32_t>) return CHDecimalUnsignedLongValue(v);
    else if constexpr (std::is_same_v<D, std::uint64_t>) return CHDecimalUnsignedLongLongValue(v);
    else if constexpr (std::is_same_v<D, float>) return CHDecimalFloatValue(v);
    else if constexpr (std::is_same_v<D, double>) return CHDecimalDoubleValue(v);
    else if constexpr (std::is_same_v<D, Complex<float>>) return {CHDecimalFloatValue(v), 0};
    else return D{CHDecimalDoubleValue(v), 0};
}

// No complex case is needed: convertSample reduces a complex source to its real part before it
// gets here, so the final branch only receives double.
template <typename S> NSDecimal toDecimal(S v) {
    if constexpr (std::is_same_v<S, std::int8_t>) return CHDecimalFromChar(v);
    else if constexpr (std::is_same_v<S, std::int16_t>) return CHDecimalFromShort(v);
    else if constexpr (std::is_same_v<S, std::int32_t>) return CHDecimalFromLong(v);
    else if constexpr (std::is_same_v<S, std::int64_t>) return CHDecimalFromLongLong(v);
    else if constexpr (std::is_same_v<S, std::uint8_t>) return CHDecimalFromUnsignedChar(v);
    else if constexpr (std::is_same_v<S, std::uint16_t>) return CHDecimalFromUnsignedShort(v);
    else if constexpr (std::is_same_v<S, std::uint32_t>) return CHDecimalFromUnsignedLong(v);
    else if constexpr (std::is_same_v<S, std::uint64_t>) return CHDecimalFromUnsignedLongLong(v);
    else if constexpr (std::is_same_v<S, float>) return CHDecimalFromFloat(v);
    else return CHDecimalFromDouble(v);
}

// The order of the branches matters. Complex sources are taken apart before decimals are
// considered, so complex to decimal goes through the real part, and the plain cast at the end is
// left with arithmetic types that need no special care.
template <typename D, typename S> D convertSample(const S& s) {
    if constexpr (std::is_same_v<D, S>) {
        return s;
    } else if constexpr (IsComplex<S>::value) {
        if constexpr (IsComplex<D>::value) {
            using Part = decltype(D::real);
            return D{static_cast<Part>(s.real), static_cast<Part>(s.imaginary)};
        } else {
            // The imaginary part is dropped, and the real part goes through the full rules again,
            // including saturation for integers and the decimal conversion.
            return convertSample<D>(s.real);
        }
    } else if constexpr (std::is_same_v<S, NSDecimal>) {
        return fromDecimal<D>(s);
    } else if constexpr (std::is_same_v<D, NSDecimal>) {
        return toDecimal(s);
    } else if constexpr (IsComplex<D>::value) {
        using Part = decltype(D::real);
        return D{static_cast<Part>(s), 0};
    } else if constexpr (std::is_integral_v<D> && std::is_floating_point_v<S>) {
        // Through a 32-bit integer for the narrow sizes, keeping its low bytes.
        using Wide = std::conditional_t<sizeof(D) == 8, D,
                                        std::conditional_t<std::is_signed_v<D>, std::int32_t, std::uint32_t>>;
        // Only the 32- or 64-bit step saturates; narrowing after it wraps. To a signed byte, 300.0
        // becomes 300 and then 44, and to a signed 16-bit integer, 3e9 becomes 2147483647 and then
        // -1.
        return static_cast<D>(saturating<Wide>(s));
    } else {
        // integer ↔ integer (two's complement), integer → floating point,
        // single ↔ double.
        return static_cast<D>(s);
    }
}

template <typename T> struct Tag {
    using type = T;
};

// Calls f with the tag of the sample type; false when the type is none of
// the thirteen.
template <typename F> bool withSampleType(const CHNumericDataType& t, F&& f) {
    // Turns a runtime descriptor into a compile-time type, so the callback is instantiated once
    // for each sample type. Byte order is not looked at here; callers deal with it.
    switch (t.dataTypeFormat) {
    case CHIntegerDataType:
        switch (t.sampleBytes) {
        case 1: f(Tag<std::int8_t>{}); return true;
        case 2: f(Tag<std::int16_t>{}); return true;
        case 4: f(Tag<std::int32_t>{}); return true;
        case 8: f(Tag<std::int64_t>{}); return true;
        }
        break;
    case CHUnsignedIntegerDataType:
        switch (t.sampleBytes) {
        case 1: f(Tag<std::uint8_t>{}); return true;
        case 2: f(Tag<std::uint16_t>{}); return true;
        case 4: f(Tag<std::uint32_t>{}); return true;
        case 8: f(Tag<std::uint64_t>{}); return true;
        }
        break;
    case CHFloatingPointDataType:
        if (t.sampleBytes == 4) return f(Tag<float>{}), true;
        if (t.sampleBytes == 8) return f(Tag<double>{}), true;
        break;
    case CHComplexFloatingPointDataType:
        if (t.sampleBytes == 8) return f(Tag<Complex<float>>{}), true;
        if (t.sampleBytes == 16) return f(Tag<Complex<double>>{}), true;
        break;
    case CHDecimalDataType:
        // The size is compared with the real structure, since the loops copy that many bytes per
        // sample.
        if (t.sampleBytes == sizeof(NSDecimal)) return f(Tag<NSDecimal>{}), true;
        break;
    default: break;
    }
    return false;
}

// Source and destination may be the same buffer when the destination
// samples are no larger: sample i is read whole before it is written, and
// its destination never reaches a later source sample.
void convertSamples(const std::uint8_t* source, std::size_t count, const CHNumericDataType& sourceType,
                    std::uint8_t* destination, const CHNumericDataType& destinationType) {
    // Nesting the two dispatches gives the loop both concrete types. If either type is not
    // recognised the loop never runs and nothing is reported, so callers check beforehand.
    withSampleType(sourceType, [&](auto sourceTag) {
        using S = typename decltype(sourceTag)::type;
        withSampleType(destinationType, [&](auto destinationTag) {
            using D = typename decltype(destinationTag)::type;
            for (std::size_t i = 0; i < count; ++i) {
                S s;
                // Copying through a local puts no alignment demand on the buffer and finishes the
                // read before the write. Going from double to float in place, sample 1 is read
                // from bytes 8 to 15 and written to bytes 4 to 7.
                std::memcpy(&s, source + i * sizeof(S), sizeof(S));
                D d = convertSample<D>(s);
                std::memcpy(destination + i * sizeof(D), &d, sizeof(D));
            }
        });
    });
}

// Runs the dispatch with an empty callback, so this check and the conversion loop cannot disagree
// about which types exist.
bool isConvertible(const CHNumericDataType& t) {
    return withSampleType(t, [](auto) {});
}

} // namespace

void CHNumericData::swapByteOrderForData(Data& data, std::size_t sampleSize) {
    // Single bytes have no order to reverse. An 8-byte sample is reversed as one unit, which is
    // right for integers and doubles but not for a pair of floats; supported complex types are
    // host order and so need no swap.
    if (sampleSize != 2 && sampleSize != 4 && sampleSize != 8) return;
    std::size_t n = data.size() / sampleSize;
    for (std::size_t i = 0; i < n; ++i) std::reverse(data.begin() + i * sampleSize, data.begin() + (i + 1) * sampleSize);
}

void CHNumericData::convertData(const Data& source, CHNumericDataType sourceType, Data& destination,
                                CHNumericDataType destinationType) {
    // Besides rejecting unknown types, this guarantees nonzero sample sizes for the two divisions
    // below. The byte-order fields are ignored: the source must already be in host order, and the
    // result is written in host order.
    if (!isConvertible(sourceType) || !isConvertible(destinationType)) return;
    // Integer division drops an incomplete sample at the end of the source.
    std::size_t n = source.size() / sourceType.sampleBytes;
    // The destination must be large enough; a short one gets what fits.
    n = std::min(n, destination.size() / destinationType.sampleBytes);
    convertSamples(source.data(), n, sourceType, destination.data(), destinationType);
}

void CHNumericData::checkConversion(const CHNumericDataType& newDataType) const {
    // A conversion needs a known format and byte order on both sides. The support check alone is
    // not enough for the new type, because it accepts the undefined format and the unknown byte
    // order.
    CHParameterAssertText(dataType_.dataTypeFormat != CHUndefinedDataType,
                          "myDataType.dataTypeFormat != CHUndefinedDataType");
    CHParameterAssertText(dataType_.byteOrder != CFByteOrderUnknown, "myDataType.byteOrder != CFByteOrderUnknown");
    CHParameterAssertText(CHDataTypeIsSupported(newDataType), "CHDataTypeIsSupported(newDataType)");
    CHParameterAssertText(newDataType.dataTypeFormat != CHUndefinedDataType,
                          "newDataType.dataTypeFormat != CHUndefinedDataType");
    CHParameterAssertText(newDataType.byteOrder != CFByteOrderUnknown, "newDataType.byteOrder != CFByteOrderUnknown");
}

Ref<CHNumericData> CHNumericData::dataByConvertingToType(CHDataTypeFormat format, std::uint32_t sampleBytes,
                                                         CFByteOrder byteOrder) const {
    return dataByConvertingToDataType(CHDataType(format, sampleBytes, byteOrder));
}

Ref<CHNumericData> CHNumericData::dataByConvertingToDataType(CHNumericDataType newDataType) const {
    checkConversion(newDataType);
    // Two one-byte types differ only in how the same bits are read, so the bytes are kept: signed
    // -1 becomes unsigned 255, just as a cast would give. The shape carries over because the
    // number of samples does not change.
    if (CHDataTypeEqualToDataType(newDataType, dataType_) || (newDataType.sampleBytes == 1 && dataType_.sampleBytes == 1))
        return numericDataWithData(data_, newDataType, shape_);
    std::size_t n = numberOfSamples();
    Data converted(n * newDataType.sampleBytes, 0);
    if (dataType_.byteOrder == CFByteOrderLittleEndian) {
        convertData(data_, dataType_, converted, newDataType);
    } else {
        // The swap works in place, so it is done on a copy and the receiver's own bytes stay as
        // they are.
        Data swapped = data_;
        swapByteOrderForData(swapped, dataType_.sampleBytes);
        convertData(swapped, dataType_, converted, newDataType);
    }
    // The converted samples are in host order until here. From ">i2", bytes 01 02 are swapped to
    // 02 01 and read as 258; for ">f4" the resulting float is then reversed.
    if (newDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(converted, newDataType.sampleBytes);
    return numericDataWithData(std::move(converted), newDataType, shape_);
}

void CHMutableNumericData::setDataType(CHNumericDataType newDataType) {
    // Comparing before checking makes setting the same type a no-op, even for a type that could
    // not be converted.
    if (CHDataTypeEqualToDataType(newDataType, dataType_)) return;
    checkConversion(newDataType);
    CHNumericDataType oldDataType = dataType_;
    // The old descriptor has to be saved before this assignment, since the sample count, the first
    // swap and the read loop still depend on it.
    dataType_ = newDataType;
    if (oldDataType.sampleBytes == 1 && newDataType.sampleBytes == 1) return;
    // The division is by the old size, as the bytes are still in the old layout. The check above
    // has refused the undefined format, the one supported format that may have size 0.
    std::size_t n = data_.size() / oldDataType.sampleBytes;
    if (oldDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(data_, oldDataType.sampleBytes);
    if (oldDataType.sampleBytes < newDataType.sampleBytes) {
        // Growing samples need a second buffer. Widening 16-bit samples to 32 bits in place would
        // write sample 0 over bytes 0 to 3 and destroy sample 1 at bytes 2 and 3 before it was
        // read.
        Data converted(n * newDataType.sampleBytes, 0);
        convertSamples(data_.data(), n, oldDataType, converted.data(), newDataType);
        data_ = std::move(converted);
    } else {
        convertSamples(data_.data(), n, oldDataType, data_.data(), newDataType);
        // The buffer is cut only after the loop, which reads up to the old end. The sample count
        // is unchanged, so the shape still fits.
        data_.resize(n * newDataType.sampleBytes);
    }
    if (newDataType.byteOrder != CFByteOrderLittleEndian) swapByteOrderForData(data_, newDataType.sampleBytes);
}

} // namespace zd
