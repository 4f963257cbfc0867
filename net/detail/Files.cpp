#include "net/detail/Files.h"

#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::detail {

std::string makeTemporaryFile() {
    Error error("", 0);
    std::optional<std::string> path = FileManager::createTemporaryFile("NKHTTPRequest", &error);
    if (!path) throw std::runtime_error(error.localizedDescription());
    return *path;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Error posixError(int code) {
    return Error::withDescription(FileManager::ErrorDomain, code, std::strerror(code));
}

} // namespace zd::detail
