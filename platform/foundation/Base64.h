// Base64: the standard alphabet of RFC 4648, with "=" padding.
//
// The one encoder of the program: HTTP Basic credentials and data in the
// user defaults are written with it. Its strict decoder takes exactly what
// the encoder writes and refuses anything else; the application's lenient
// reader of server text lives with its text codecs.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

std::string base64Encode(const Data& data);
// nullopt unless the text is padded Base64 of the standard alphabet.
std::optional<Data> base64Decode(std::string_view text);

} // namespace zd
