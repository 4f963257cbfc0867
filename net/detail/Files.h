// Small file helpers of the request engine.
#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zd::detail {

// A new empty file in the temporary folder ($TMPDIR or /tmp) with a
// process-wide unique name; its path.
std::string makeTemporaryFile();
bool fileExists(const std::string& path);
bool isRegularFile(const std::string& path);
std::optional<std::uint64_t> fileSize(const std::string& path);
// An error of the system's POSIX domain for errno `code`.
Error posixError(int code);

} // namespace zd::detail
