// The push registration of this installation.
//
// No push service exists on the desktop, so the token that the central
// service learns is made once per installation from secure random bytes and
// kept in the documents folder (Paths), readable by the user only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>

namespace zd::detail {

void installationDeviceToken(std::function<void(Data token, std::optional<Error>)> done);

} // namespace zd::detail
