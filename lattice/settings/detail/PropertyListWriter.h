// The XML property-list text of a value, as PropertyList reads it back;
// the file store's way to save.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace zd::detail {

std::string propertyListText(const Value& value);

} // namespace zd::detail
