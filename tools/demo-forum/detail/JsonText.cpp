/*
 * Turns a value into JSON text, with a fixed literal as fallback, so callers need no error path.
 */
#include "tools/demo-forum/detail/JsonText.h"

#include "core/codecs/JSONAdditions.h"

namespace zd::demo {

std::string jsonText(const Value& value) {
    if (auto text = JSONRepresentation(value)) return *std::move(text);
    return R"({"success":false,"message":"The reply could not be written."})";
}

} // namespace zd::demo
