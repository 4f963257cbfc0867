/*
 * Filters and encodes text from replies before it is used as an address or path.
 */
#include "screens/profile/ProfileAddresses.h"

#include "lattice/core/LTStringAdditions.h"

#include <algorithm>
#include <cctype>

namespace zd {

std::string webAddressOrEmpty(std::string_view raw) {
    std::string address = stringByRemovingHTMLTags(raw);
    auto startsWithNoCase = [&](std::string_view prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://") ? address : std::string();
}

std::string pathSegment(std::string_view text) {
    // Text that can't be encoded gives an empty segment.
    return urlEncodeUsingEncoding(text, UTF8StringEncoding).value_or(std::string());
}

} // namespace zd
