// NumberFormatter: whole numbers as a person reads them in a locale.
//
// The decimal style groups the digits with the locale's separator ("1,234,567"
// in en_US). The separator comes from the system's locale data when the
// locale is installed, else the English comma, since the application's texts
// are English.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

class NumberFormatter {
public:
    // An empty identifier means the current locale (Locale::currentIdentifier).
    static std::string decimalString(std::int64_t value, std::string_view localeIdentifier = {});
};

} // namespace zd
