/*
 * Prints a double with "%f" and cuts trailing zeros; the point protects whole digits, so
 * "100.000000" ends as "100".
 */
#include "ads/AKNumberUtilities.h"

#include "platform/foundation/Log.h"

namespace zd {

std::string AKNumberUtilities::stringWithFloat(double value) {
    std::string text = format("%f", value);
    if (text.find('.') == std::string::npos) return text;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

} // namespace zd
