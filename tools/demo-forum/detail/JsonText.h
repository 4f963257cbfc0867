// Writes a Value as JSON text, for the demo forum's replies.
//
// FIXME: switch to the project's JSON codec in core/ once it lands; this is
// the one place that turns a reply into text.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace zd::demo {

// Strings are written as UTF-8 with the JSON escapes; decimals keep their
// text; data and dates, which no reply carries, are written as null.
std::string jsonText(const Value& value);

} // namespace zd::demo
