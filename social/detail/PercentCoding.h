// Percent-encoding for the social network's addresses: parameter values are
// escaped down to the unreserved characters (so "!*'();:@&=+$,/?%#[]" are
// escaped too). Values read back from redirects are decoded with
// percentUnescapeBytes.
#pragma once

#include <string>
#include <string_view>

namespace zd::social {

std::string percentEncodeParameter(std::string_view text);

} // namespace zd::social
