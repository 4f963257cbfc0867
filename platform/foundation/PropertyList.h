// PropertyList: reads the XML property lists that settings lists, bundle
// metadata and saved records are written in.
//
// The vocabulary is the usual one: dict (key and value pairs), array,
// string, integer, real, true, false, date (ISO 8601, UTC) and data
// (Base64), inside a plist root or bare. What it reads becomes a Value. A
// file that is not such a list (binary lists included) is refused with the
// reason, never half read.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class PropertyList {
public:
    // nullopt when text is not a property list; error then says why.
    static std::optional<Value> read(std::string_view text, std::string* error = nullptr);
    static std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);
};

} // namespace zd
