/*
 * Converts between decimals, machine numbers and boxed values, and provides the decimal
 * arithmetic, pixel alignment, text and path helpers shared by the charts. Narrow integer
 * conversions clamp to the target's range, and the four arithmetic functions share one rounding
 * mode through a common helper. The alignment functions go to device space, round there and come
 * back, so their result depends on the context's current transform. The functions keep no state of
 * their own; the context stack pair acts on the one UIGraphics holds.
 */
#include "charts/CHUtilities.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zd {

namespace {

// Clamps instead of wrapping: 300 as an 8-bit value gives 127, and -300 gives -128.
template <typename T> T signedValue(const NSDecimal& value) {
    std::int64_t v = NSDecimalInt64Value(value);
    return static_cast<T>(std::clamp<std::int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

template <typename T> T unsignedValue(const NSDecimal& value) {
    std::uint64_t v = NSDecimalUInt64Value(value);
    // An unsigned source can't fall below zero, so only the upper limit needs a check: 300 as an
    // 8-bit value gives 255.
    return static_cast<T>(std::min<std::uint64_t>(v, std::numeric_limits<T>::max()));
}

// Bankers rounding sends ties to the even neighbour, so sums of many rounded results don't drift
// upwards. The operation's status is not passed on; callers see only the result.
NSDecimal operate(NSCalculationError (*operation)(NSDecimal*, const NSDecimal&, const NSDecimal&, NSRoundingMode),
                  const NSDecimal& a, const NSDecimal& b) {
    NSDecimal result;
    operation(&result, a, b, NSRoundingMode::Bankers);
    return result;
}

} // namespace

std::int8_t CHDecimalCharValue(const NSDecimal& value) { return signedValue<std::int8_t>(value); }
std::int16_t CHDecimalShortValue(const NSDecimal& value) { return signedValue<std::int16_t>(value); }
std::int32_t CHDecimalLongValue(const NSDecimal& value) { return signedValue<std::int32_t>(value); }
// Already at full width, so there is nothing to clamp.
std::int64_t CHDecimalLongLongValue(const NSDecimal& value) { return NSDecimalInt64Value(value); }
std::uint8_t CHDecimalUnsignedCharValue(const NSDecimal& value) { return unsignedValue<std::uint8_t>(value); }
std::uint16_t CHDecimalUnsignedShortValue(const NSDecimal& value) { return unsignedValue<std::uint16_t>(value); }
std::uint32_t CHDecimalUnsignedLongValue(const NSDecimal& value) { return unsignedValue<std::uint32_t>(value); }
std::uint64_t CHDecimalUnsignedLongLongValue(const NSDecimal& value) { return NSDecimalUInt64Value(value); }

float CHDecimalFloatValue(const NSDecimal& value) {
    if (NSDecimalIsNotANumber(value)) return std::numeric_limits<float>::quiet_NaN();
    // Straight from the text, so the value is rounded once.
    std::string text = NSDecimalString(value);
    float result = 0;
    // from_chars ignores the locale, so a decimal comma setting can't change how the text is read.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec == std::errc::result_out_of_range)
        return text[0] == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return result;
}

double CHDecimalDoubleValue(const NSDecimal& value) { return NSDecimalDoubleValue(value); }
// Goes through float even where CGFloat is a double, so 16777217 comes out as 16777216. Use
// CHDecimalDoubleValue() where more digits matter.
CGFloat CHDecimalCGFloatValue(const NSDecimal& value) { return CHDecimalFloatValue(value); }

NSDecimal CHDecimalFromChar(std::int8_t value) { return NSDecimalFromInt64(value); }
NSDecimal CHDecimalFromShort(std::int16_t value) { return NSDecimalFromInt64(value); }
NSDecimal CHDecimalFromLong(std::int32_t value) { return NSDecimalFromInt64(value); }
NSDecimal CHDecimalFromLongLong(std::int64_t value) { return NSDecimalFromInt64(value); }
NSDecimal CHDecimalFromInteger(std::int32_t value) { return NSDecimalFromInt64(value); }
NSDecimal CHDecimalFromUnsignedChar(std::uint8_t value) { return NSDecimalFromUInt64(value); }
NSDecimal CHDecimalFromUnsignedShort(std::uint16_t value) { return NSDecimalFromUInt64(value); }
NSDecimal CHDecimalFromUnsignedLong(std::uint32_t value) { return NSDecimalFromUInt64(value); }
NSDecimal CHDecimalFromUnsignedLongLong(std::uint64_t value) { return NSDecimalFromUInt64(value); }
NSDecimal CHDecimalFromUnsignedInteger(std::uint32_t value) { return NSDecimalFromUInt64(value); }
NSDecimal CHDecimalFromFloat(float value) { return NSDecimalFromFloat(value); }
NSDecimal CHDecimalFromDouble(double value) { return NSDecimalFromDouble(value); }
// Narrowed to float first, to the same precision as CHDecimalCGFloatValue().
NSDecimal CHDecimalFromCGFloat(CGFloat value) { return NSDecimalFromFloat(static_cast<float>(value)); }

NSDecimal CHDecimalAdd(const NSDecimal& a, const NSDecimal& b) { return operate(NSDecimalAdd, a, b); }
NSDecimal CHDecimalSubtract(const NSDecimal& a, const NSDecimal& b) { return operate(NSDecimalSubtract, a, b); }
NSDecimal CHDecimalMultiply(const NSDecimal& a, const NSDecimal& b) { return operate(NSDecimalMultiply, a, b); }
NSDecimal CHDecimalDivide(const NSDecimal& a, const NSDecimal& b) { return operate(NSDecimalDivide, a, b); }

bool CHDecimalGreaterThan(const NSDecimal& l, const NSDecimal& r) {
    return NSDecimalCompare(l, r) == NSComparisonResult::Descending;
}
bool CHDecimalGreaterThanOrEqualTo(const NSDecimal& l, const NSDecimal& r) {
    // Tested as "not ascending", which takes in both the equal and the greater case with one
    // comparison.
    return NSDecimalCompare(l, r) != NSComparisonResult::Ascending;
}
bool CHDecimalLessThan(const NSDecimal& l, const NSDecimal& r) {
    return NSDecimalCompare(l, r) == NSComparisonResult::Ascending;
}
bool CHDecimalLessThanOrEqualTo(const NSDecimal& l, const NSDecimal& r) {
    return NSDecimalCompare(l, r) != NSComparisonResult::Descending;
}
// Equality is by numeric value, not by representation, so 1.0 equals 1.
bool CHDecimalEquals(const NSDecimal& l, const NSDecimal& r) { return NSDecimalCompare(l, r) == NSComparisonResult::Same; }

NSDecimal CHDecimalNaN() { return NSDecimalNotANumber(); }

NSDecimal CHDecimalFromNumber(const Value& number) {
    // Integers skip the double route, which would lose digits above 2 to the power 53.
    if (number.isInteger() || number.isBool()) return NSDecimalFromInt64(number.integerValue());
    if (auto d = number.decimalIf()) {
        // Parsing the stored text keeps all the digits a decimal can hold; the double is a
        // fallback for text that doesn't parse.
        if (auto parsed = NSDecimalFromString(d->text)) return *parsed;
        return NSDecimalFromDouble(number.doubleValue());
    }
    // Whatever is neither integer, bool nor decimal ends up here, so callers must be ready for
    // not-a-number.
    return NSDecimalNotANumber();
}

Value CHDecimalNumber(const NSDecimal& value) { return Value::decimal(NSDecimalString(value)); }

Value decimalNumber(const Value& number) {
    // A value that is already decimal is returned as it is, which spares its text a round trip
    // through parsing.
    if (number.isDecimal()) return number;
    return CHDecimalNumber(CHDecimalFromNumber(number));
}

CHRGBAColor CHRGBAColorFromCGColor(const CGColor& color) {
    const CGFloat* c = color.components();
    // Two components mean gray and alpha, so {0.5, 1} becomes {0.5, 0.5, 0.5, 1}. Any other color
    // is read as four components and must have at least that many.
    if (color.numberOfComponents() == 2) return {c[0], c[0], c[0], c[1]};
    return {c[0], c[1], c[2], c[3]};
}

CHPlotCoordinate CHOrthogonalCoordinate(CHPlotCoordinate coordinate) {
    return coordinate == CHPlotCoordinate::X ? CHPlotCoordinate::Y : CHPlotCoordinate::X;
}

// Moves a point to the middle of a device pixel, so a line one pixel wide covers whole pixels
// instead of blurring over two. A device x of 10.3 becomes 10.5, and 10.7 becomes 11.5.
CGPoint CHAlignPointToUserSpace(CGContext& context, CGPoint point) {
    point = context.convertPointToDeviceSpace(point);
    point.x = std::round(point.x) + 0.5;
    point.y = std::round(point.y) + 0.5;
    return context.convertPointToUserSpace(point);
}

CGRect CHAlignRectToUserSpace(CGContext& context, CGRect rect) {
    rect = context.convertRectToDeviceSpace(rect);
    rect.origin.x = std::round(rect.origin.x) + 0.5;
    rect.origin.y = std::round(rect.origin.y) + 0.5;
    // The size is rounded without the half, so the far edges land on pixel middles too: origin
    // 10.3 and width 20.4 become 10.5 and 20, ending at 30.5. A width under half a pixel becomes
    // 0.
    rect.size.width = std::round(rect.size.width);
    rect.size.height = std::round(rect.size.height);
    return context.convertRectToUserSpace(rect);
}

// %g keeps six significant digits, so 1234567 is written as 1.23457e+06; the text is not an exact
// copy of the point.
std::string CHStringFromPoint(CGPoint point) { return format("{%g, %g}", double(point.x), double(point.y)); }

std::string CHStringFromRect(CGRect rect) {
    return format("{{%g, %g}, {%g, %g}}", double(rect.origin.x), double(rect.origin.y), double(rect.size.width),
                  double(rect.size.height));
}

CGPath CreateRoundedRectPath(CGRect rect, CGFloat r) {
    CGFloat minX = CGRectGetMinX(rect), midX = CGRectGetMidX(rect), maxX = CGRectGetMaxX(rect);
    CGFloat minY = CGRectGetMinY(rect), midY = CGRectGetMidY(rect), maxY = CGRectGetMaxY(rect);
    CGPath path;
    // Starting mid-edge leaves a straight run before the first corner. Each arc call draws the
    // line up to its corner as well: for a 100 by 40 rect at the origin with r 5, the first goes
    // from (0, 20) to (0, 5) and curves to (5, 0). The radius isn't limited here, so it should not
    // exceed half the shorter side.
    path.moveToPoint(minX, midY);
    path.addArcToPoint(minX, minY, midX, minY, r);
    path.addArcToPoint(maxX, minY, maxX, midY, r);
    path.addArcToPoint(maxX, maxY, midX, maxY, r);
    path.addArcToPoint(minX, maxY, minX, midY, r);
    path.closeSubpath();
    return path;
}

// Only adds to the context's current path; beginning the path and painting it are up to the
// caller.
void AddRoundedRectPath(CGContext& context, CGRect rect, CGFloat cornerRadius) {
    context.addPath(CreateRoundedRectPath(rect, cornerRadius));
}

// Each push needs a matching CHPopCGContext(), or later UIKit drawing goes to the wrong context.
void CHPushCGContext(const Ref<CGContext>& context) { UIGraphicsPushContext(context); }
void CHPopCGContext() { UIGraphicsPopContext(); }

} // namespace zd
