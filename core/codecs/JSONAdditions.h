// One-line JSON calls on strings and values.
//
// Every screen reads an add-on reply with JSONValue(replyText); a null
// answer means the reply is not JSON, and the reasons are in the log (each
// call writes one line on failure). Each call uses a fresh parser or
// writer, so these may run on any thread.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

// The object or array that text holds.
std::optional<Value> JSONValue(std::string_view text);
// Any single JSON value that text holds, scalars included.
std::optional<Value> JSONFragmentValue(std::string_view text);
// The JSON text of an object or array.
std::optional<std::string> JSONRepresentation(const Value& value);
// The JSON text of any value the writer supports.
std::optional<std::string> JSONFragment(const Value& value);

} // namespace zd
