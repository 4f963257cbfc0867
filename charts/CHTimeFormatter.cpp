/*
 * Turns an axis value, a count of seconds, into date text by adding it to an origin and handing
 * the sum to the date formatter. The formatter and the optional origin are the only state added to
 * the number formatter base. Encoding and decoding carry both under matching keys, after the
 * base's own properties.
 */
#include "charts/CHTimeFormatter.h"

#include "charts/CHUtilities.h"

namespace zd {

CHTimeFormatter::CHTimeFormatter() : CHTimeFormatter(DateFormatter("MMM d, y, h:mm:ss a")) {}

CHTimeFormatter::CHTimeFormatter(DateFormatter dateFormatter) : dateFormatter_(std::move(dateFormatter)) {}

std::string CHTimeFormatter::stringForObjectValue(const NSDecimal& value) const {
    double seconds = CHDecimalDoubleValue(value);
    // With no reference date, a value of 86400 becomes 978393600 seconds since 1970, which is 2
    // January 2001, 00:00 UTC.
    double origin = referenceDate_ ? referenceDate_->seconds : kReferenceDateSeconds;
    return dateFormatter_.stringFromDate(Date{origin + seconds});
}

Ref<CHTimeFormatter> CHTimeFormatter::copy() const {
    auto formatter = make<CHTimeFormatter>(dateFormatter_);
    formatter->referenceDate_ = referenceDate_;
    return formatter;
}

// --- Archiving -----------------------------------------------------------------------

void CHTimeFormatter::encodeWithCoder(NSCoder& coder) const {
    CHNumberFormatter::encodeWithCoder(coder);
    coder.encodeValue(dateFormatter_.pattern(), "CHTimeFormatter.dateFormat");
    coder.encodeValue(dateFormatter_.localeIdentifier(), "CHTimeFormatter.locale");
    // Written only when set, so an archive without this key decodes to an empty reference date and
    // the default origin.
    if (referenceDate_) coder.encodeDouble(referenceDate_->seconds, "CHTimeFormatter.referenceDate");
}

Ref<CHTimeFormatter> CHTimeFormatter::initWithCoder(NSCoder& coder) {
    // The pattern and locale are encoded together, so the pattern's key stands for both.
    auto formatter = coder.containsValueForKey("CHTimeFormatter.dateFormat")
                         ? make<CHTimeFormatter>(DateFormatter(coder.decodeValue("CHTimeFormatter.dateFormat").stringValue(),
                                                               coder.decodeValue("CHTimeFormatter.locale").stringValue()))
                         : make<CHTimeFormatter>();
    formatter->decodeProperties(coder);
    if (coder.containsValueForKey("CHTimeFormatter.referenceDate"))
        formatter->referenceDate_ = Date{coder.decodeDouble("CHTimeFormatter.referenceDate")};
    return formatter;
}

} // namespace zd
