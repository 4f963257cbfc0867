#include "net/detail/Files.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::detail {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string makeTemporaryFile() {
    // The program's own scratch folder rather than the shared temporary
    // one: an upload's body can be a person's words and pictures, and what
    // a killed run leaves there is swept at the next start.
    const std::string folder = Paths::scratchDirectory();
    Error error("", 0);
    if (!FileManager::createDirectory(folder, true, &error, 0700) && !isDirectory(folder))
        throw std::runtime_error(error.localizedDescription());
    ::chmod(folder.c_str(), 0700);
    std::string pattern = Paths::join(folder, "NKHTTPRequest-XXXXXX");
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error(std::string("Cannot create temporary file: ") + std::strerror(errno));
    ::close(fd);
    return pattern;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Error posixError(int code) {
    return Error::withDescription(FileManager::ErrorDomain, code, std::strerror(code));
}

} // namespace zd::detail
