/*
 * Turns a decimal value into label text by rounding it, writing it out, then trimming or padding
 * the integer and fraction digits as strings before the separator is put in. The two fraction
 * setters keep the minimum between 0 and the maximum, and the maximum within NSDecimalMaxDigits.
 * Decoding goes through the same setters, so an archive cannot break that order.
 */
#include "charts/CHNumberFormatter.h"

#include "charts/CHTimeFormatter.h"

#include <algorithm>

namespace zd {

namespace {
// Both kinds are registered here: a plot archived with a time formatter is
// read back by a program that may never name the time formatter itself.
const bool registered = [] {
    NSCoder::registerClass("CHNumberFormatter",
                           [](NSCoder& coder) -> Ref<Object> { return CHNumberFormatter::initWithCoder(coder); });
    NSCoder::registerClass("CHTimeFormatter",
                           [](NSCoder& coder) -> Ref<Object> { return CHTimeFormatter::initWithCoder(coder); });
    return true;
}();
} // namespace

CHNumberFormatter::CHNumberFormatter() : decimalSeparator_(NSDecimalSeparatorForCurrentLocale()) { (void)registered; }

void CHNumberFormatter::setMinimumFractionDigits(int digits) {
    minimumFractionDigits_ = std::clamp(digits, 0, NSDecimalMaxDigits);
    // Starting from a minimum of 0 and a maximum of 3, a new minimum of 5 lifts the maximum to 5;
    // a minimum of 2 leaves it at 3.
    maximumFractionDigits_ = std::max(maximumFractionDigits_, minimumFractionDigits_);
}

void CHNumberFormatter::setMaximumFractionDigits(int digits) {
    maximumFractionDigits_ = std::clamp(digits, 0, NSDecimalMaxDigits);
    minimumFractionDigits_ = std::min(minimumFractionDigits_, maximumFractionDigits_);
}

std::string CHNumberFormatter::stringForObjectValue(const NSDecimal& value) const {
    if (NSDecimalIsNotANumber(value)) return "NaN";
    NSDecimal rounded;
    NSDecimalRound(&rounded, value, maximumFractionDigits_, NSRoundingMode::Plain);
    // A literal point is asked for so that the splitting below does not depend on the locale;
    // decimalSeparator_ comes in only at the end.
    std::string text = NSDecimalString(rounded, ".");
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0' && int(fraction.size()) > minimumFractionDigits_) fraction.pop_back();
    // The value 2 has an empty fraction here, and a minimum of 1 pads it to "0", giving "2.0".
    if (int(fraction.size()) < minimumFractionDigits_) fraction.append(size_t(minimumFractionDigits_) - fraction.size(), '0');
    // With no integer digits required, 0.5 is written as ".5"; a plain 0 keeps its digit, or the
    // text would be empty.
    if (integer == "0" && minimumIntegerDigits_ == 0 && !fraction.empty()) integer.clear();
    if (int(integer.size()) < minimumIntegerDigits_) integer.insert(0, size_t(minimumIntegerDigits_) - integer.size(), '0');
    // A value that rounds to zero is not negative.
    bool zero = integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos;
    // With at most one fraction digit, -0.04 rounds to zero and comes out without a sign.
    std::string result = negative && !zero ? "-" : "";
    result += integer;
    if (!fraction.empty()) result += decimalSeparator_ + fraction;
    return result;
}

// --- Archiving -----------------------------------------------------------------------

void CHNumberFormatter::encodeWithCoder(NSCoder& coder) const {
    coder.encodeInteger(minimumIntegerDigits_, "CHNumberFormatter.minimumIntegerDigits");
    coder.encodeInteger(minimumFractionDigits_, "CHNumberFormatter.minimumFractionDigits");
    coder.encodeInteger(maximumFractionDigits_, "CHNumberFormatter.maximumFractionDigits");
    coder.encodeValue(decimalSeparator_, "CHNumberFormatter.decimalSeparator");
}

void CHNumberFormatter::decodeProperties(NSCoder& coder) {
    auto digits = [&](std::string_view key) {
        // Clamped as a 64-bit number before the cast, so a huge archived count cannot wrap to a
        // small int.
        return int(std::clamp<std::int64_t>(coder.decodeInteger(key), 0, NSDecimalMaxDigits));
    };
    setMinimumIntegerDigits(digits("CHNumberFormatter.minimumIntegerDigits"));
    // The maximum first: setting the minimum may only raise it.
    setMaximumFractionDigits(digits("CHNumberFormatter.maximumFractionDigits"));
    setMinimumFractionDigits(digits("CHNumberFormatter.minimumFractionDigits"));
    // An archive without this key keeps the separator of the current locale, which the constructor
    // set.
    if (coder.containsValueForKey("CHNumberFormatter.decimalSeparator"))
        decimalSeparator_ = coder.decodeValue("CHNumberFormatter.decimalSeparator").stringValue();
}

Ref<CHNumberFormatter> CHNumberFormatter::initWithCoder(NSCoder& coder) {
    auto formatter = make<CHNumberFormatter>();
    formatter->decodeProperties(coder);
    return formatter;
}

} // namespace zd
