#include "charts/CHTimeFormatter.h"

#include "charts/CHUtilities.h"

namespace zd {

CHTimeFormatter::CHTimeFormatter() : CHTimeFormatter(DateFormatter("MMM d, y, h:mm:ss a")) {}

CHTimeFormatter::CHTimeFormatter(DateFormatter dateFormatter) : dateFormatter_(std::move(dateFormatter)) {}

std::string CHTimeFormatter::stringForObjectValue(const NSDecimal& value) const {
    double seconds = CHDecimalDoubleValue(value);
    double origin = referenceDate_ ? referenceDate_->seconds : kReferenceDateSeconds;
    return dateFormatter_.stringFromDate(Date{origin + seconds});
}

Ref<CHTimeFormatter> CHTimeFormatter::copy() const {
    auto formatter = make<CHTimeFormatter>(dateFormatter_);
    formatter->referenceDate_ = referenceDate_;
    return formatter;
}

} // namespace zd
