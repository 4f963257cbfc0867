// Column and table names are compared without regard to ASCII case, as
// SQLite compares them; the database and its cursors share this one rule.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zd::detail {

inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
    return result;
}

} // namespace zd::detail
