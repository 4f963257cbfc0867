// The one place that turns a reply into JSON text.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace zd::demo {

// value's JSON text through the project's codec. Replies are built from
// dictionaries, arrays, strings and numbers only, which the codec always
// writes; should it refuse anyway, the text is a failed envelope, so the
// client still reads JSON.
std::string jsonText(const Value& value);

} // namespace zd::demo
