/*
 * Makes, fills and checks files with POSIX and stdio calls; copyStream has the FileOperation
 * signature, so writeThenReplace can run it as a plain copy.
 */
#include "net/detail/Files.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zd::detail {

std::string makeTemporaryFile() {
    // The program's own scratch folder rather than the shared temporary
    // one: an upload's body can be a person's words and pictures, and what
    // a killed run leaves there is swept at the next start.
    std::optional<ScratchFolder::File> made = ScratchFolder::createFile(ScratchFolder::RequestBodyPrefix, "");
    if (!made) throw std::runtime_error(std::string("Cannot create temporary file: ") + std::strerror(errno));
    ::close(made->descriptor);
    return made->path;
}

int writeThenReplace(const std::string& source, const std::string& destination, FileOperation operation) {
    // Beside the destination because rename cannot cross file systems; mkstemp overwrites the X's,
    // so partial then holds the real name.
    std::string partial = destination + ".partial-XXXXXX";
    int descriptor = ::mkstemp(partial.data());
    if (descriptor < 0) return 1;
    // From here the stream owns the descriptor: fclose closes both, and only a failed fdopen needs
    // close.
    std::FILE* out = ::fdopen(descriptor, "wb");
    if (!out) {
        ::close(descriptor);
        ::unlink(partial.c_str());
        return 1;
    }
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        std::fclose(out);
        ::unlink(partial.c_str());
        return -1;
    }
    int result = operation(in, out);
    std::fclose(in);
    // Buffered bytes may be written only now, so a full disk can first show here; an earlier code
    // from the operation is kept.
    if (std::fclose(out) != 0 && result == 0) result = -1;
    if (result == 0 && ::rename(partial.c_str(), destination.c_str()) != 0) result = -1;
    if (result != 0) ::unlink(partial.c_str());
    return result;
}

int copyStream(std::FILE* in, std::FILE* out) {
    char buffer[64 * 1024];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, in))
        if (std::fwrite(buffer, 1, read, out) != read) return -1;
    // fread returns 0 at end of file and on error alike; ferror tells them apart.
    return std::ferror(in) ? -1 : 0;
}

bool isRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts; a missing path gives false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Error posixError(int code) {
    return Error::withDescription(FileManager::ErrorDomain, code, std::strerror(code));
}

} // namespace zd::detail
