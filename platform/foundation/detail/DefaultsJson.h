// The file format of the user defaults: JSON holding any Value.
//
// JSON has no data or date, so those are written as tagged objects:
// {"$data": "<base64>"} and {"$date": <seconds since 1970 UTC>}. A real
// dictionary whose only key is "$data", "$date" or "$dict" is wrapped as
// {"$dict": {...}} so every Value reads back as itself. Decimals are written
// with their exact text. This codec serves the defaults file only; the
// application's JSON codec lives elsewhere.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd::detail {

std::string writeDefaultsJson(const Value& value);
// Appends text as a quoted JSON string (also the form of strings in Value's
// descriptions).
void appendJsonString(std::string& out, std::string_view text);
// Whether the value, written under a key of the top dictionary, nests no
// deeper than readDefaultsJson accepts (tags count as a level).
bool defaultsJsonCanHoldEntry(const Value& value);
// The value, or nullopt with a reason in *error.
std::optional<Value> readDefaultsJson(std::string_view text, std::string* error = nullptr);

} // namespace zd::detail
