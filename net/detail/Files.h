// Small file helpers of the request engine.
#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zd::detail {

// A new empty file (0600) in the program's scratch folder (0700), which the
// next start sweeps of what a killed run left; throws when none can be made
// (the engine turns that into a failed request).
std::string makeTemporaryFile();
bool isRegularFile(const std::string& path);

// Writes what operation makes of the source to a new file beside the
// destination, which then takes the destination's place in one step: until
// the result is whole, whatever was at the destination stays as it was.
// 0 on success; else the operation's code, -1 for a file that could not be
// read, written or renamed, 1 when no file could be made beside it.
using FileOperation = int (*)(std::FILE* in, std::FILE* out);
int writeThenReplace(const std::string& source, const std::string& destination, FileOperation operation);
// The bytes of in, copied to out: 0, or -1 on a read or write error.
int copyStream(std::FILE* in, std::FILE* out);
// An error of the POSIX domain (FileManager::ErrorDomain) for errno `code`.
Error posixError(int code);

} // namespace zd::detail
