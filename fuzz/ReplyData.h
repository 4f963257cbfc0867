// The fuzzer's bytes as the data of an add-on reply, parsed by the parser
// the replies go through; nothing for bytes that are no JSON object, without
// a log line for each.
#pragma once

#include "core/codecs/JsonParser.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zd::fuzz {

inline std::optional<Value> replyData(const std::uint8_t* bytes, size_t size) {
    JsonParser parser;
    return parser.objectWithString(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

} // namespace zd::fuzz
