// CHTimeFormatter: axis labels that read as dates and times.
//
// A tick's value is a count of seconds from a reference date (by default
// the first instant of 1 January 2001, UTC); the date it gives is written
// with a date formatter the caller chooses (by default a medium date and
// time, "Jan 2, 2001, 3:04:05 PM", in the process's time zone).
#pragma once

#include "charts/CHNumberFormatter.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Value.h"

#include <optional>

namespace zd {

class CHTimeFormatter : public CHNumberFormatter {
public:
    // Seconds from 1970 to the first instant of 2001, UTC.
    static constexpr double kReferenceDateSeconds = 978307200.0;

    CHTimeFormatter();
    explicit CHTimeFormatter(DateFormatter dateFormatter);
    static Ref<CHTimeFormatter> initWithCoder(NSCoder& coder);

    const DateFormatter& dateFormatter() const { return dateFormatter_; }
    void setDateFormatter(DateFormatter formatter) { dateFormatter_ = std::move(formatter); }
    const std::optional<Date>& referenceDate() const { return referenceDate_; }
    void setReferenceDate(std::optional<Date> date) { referenceDate_ = date; }

    std::string stringForObjectValue(const NSDecimal& value) const override;
    // The date formatter and the reference date, nothing else.
    Ref<CHTimeFormatter> copy() const;

    // NSCoding:
    std::string classForCoder() const override { return "CHTimeFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    DateFormatter dateFormatter_;
    std::optional<Date> referenceDate_;
};

} // namespace zd
