#include "net/detail/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::detail {

std::string makeTemporaryFile() {
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "NKHTTPRequest-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("Unable to create a temporary file: " + std::string(std::strerror(errno)));
    ::close(fd);
    return pattern;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

Error posixError(int code) {
    return Error::withDescription("NSPOSIXErrorDomain", code, std::strerror(code));
}

} // namespace zd::detail
