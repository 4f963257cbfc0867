// CHNumberFormatter: the text of an axis label for a tick's value.
//
// Rounds to at most maximumFractionDigits (half away from zero), shows at
// least minimumFractionDigits and minimumIntegerDigits, and writes the
// locale's decimal separator. The axes' default shows one fraction digit, so
// a tick at 2 reads "2.0". Subclasses (the time formatter) give other texts
// for the same values. A formatter is archived with the plot that labels
// with it, so the plot read back writes the same labels.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class CHNumberFormatter : public Object, public NSCoding {
public:
    // The decimal separator of the current locale.
    CHNumberFormatter();
    static Ref<CHNumberFormatter> initWithCoder(NSCoder& coder);

    int minimumIntegerDigits() const { return minimumIntegerDigits_; }
    void setMinimumIntegerDigits(int digits) { minimumIntegerDigits_ = digits < 0 ? 0 : digits; }
    int minimumFractionDigits() const { return minimumFractionDigits_; }
    // Raises the maximum with it when needed.
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const { return maximumFractionDigits_; }
    // Lowers the minimum with it when needed.
    void setMaximumFractionDigits(int digits);
    const std::string& decimalSeparator() const { return decimalSeparator_; }
    void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }

    // "NaN" for not-a-number.
    virtual std::string stringForObjectValue(const NSDecimal& value) const;

    // NSCoding:
    std::string classForCoder() const override { return "CHNumberFormatter"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    // Reads what encodeWithCoder wrote, through the setters' limits.
    void decodeProperties(NSCoder& coder);

private:
    int minimumIntegerDigits_ = 1;
    int minimumFractionDigits_ = 0;
    int maximumFractionDigits_ = 3;
    std::string decimalSeparator_;
};

} // namespace zd
