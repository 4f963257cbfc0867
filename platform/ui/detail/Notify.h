// Posting the framework's notifications on the default notification centre.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string_view>

namespace zd::detail {

void postNotification(std::string_view name, const Ref<Object>& object, const Value& userInfo = {});

} // namespace zd::detail
