// Small file helpers of the request engine.
#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd::detail {

// A new empty file (0600) in the program's scratch folder (0700), which the
// next start sweeps of what a killed run left; throws when none can be made
// (the engine turns that into a failed request).
std::string makeTemporaryFile();
bool isRegularFile(const std::string& path);
// An error of the POSIX domain (FileManager::ErrorDomain) for errno `code`.
Error posixError(int code);

} // namespace zd::detail
