// Percent-encoding for the social network's addresses: parameter values are
// escaped down to the unreserved characters (so "!*'();:@&=+$,/?%#[]" are
// escaped too) and values read back from redirects are decoded as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zd::social {

std::string percentEncodeParameter(std::string_view text);
// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

} // namespace zd::social
