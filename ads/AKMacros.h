// AKMacros: the ads' way between values and the JSON text pages read.
//
// What goes to a page (the request parameters, the answers of in-ad
// messages) is written with the ads' own JSON codec; what comes back is read
// only as an object.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class AKMacros {
public:
    // The JSON text of the value; "" when it cannot be written.
    static std::string jsonify(const Value& value);
    // The object the text holds; nullopt for no text, a parse error or a
    // value that is no object.
    static std::optional<Dictionary> readJson(std::optional<std::string_view> text);
    // The JSON text safe inside a <script> element: every "<" becomes
    // "\u003C", which JSON and script read back as the same text, so no
    // value can end the element early or hide its end in a comment.
    static std::string scriptSafe(std::string json);
};

} // namespace zd
