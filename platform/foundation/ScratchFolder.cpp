/*
 * Creates temporary files in one private folder and deletes leftovers from it. Both operations
 * start in openFolder, which yields a checked descriptor; files are then created, examined and
 * unlinked relative to that descriptor, so swapping the path afterwards cannot redirect them.
 * Failures travel through errno.
 */
#include "platform/foundation/ScratchFolder.h"

#include "platform/foundation/Paths.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

namespace {

constexpr std::string_view OwnPrefixes[] = {ScratchFolder::PicturePrefix, ScratchFolder::RequestBodyPrefix};

// The name must be longer than the prefix: "image-7.png" matches, a bare "image-" does not.
bool isOwnName(std::string_view name) {
    for (std::string_view prefix : OwnPrefixes)
        if (name.size() > prefix.size() && name.starts_with(prefix)) return true;
    return false;
}

// The folder, opened without following a link in its place; -1 with errno
// set when it is missing (and not to be made), not a folder, a link, or
// another user's.
int openFolder(bool create) {
    const std::string path = Paths::scratchDirectory();
    if (create) {
        // An error here can be dropped because mkdir below then fails too and sets errno.
        std::error_code ignored;
        std::filesystem::create_directories(Paths::cachesDirectory(), ignored);
        // EEXIST says nothing about what is there; the open and fstat below decide whether it is
        // acceptable.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    }
    int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return -1;
    struct stat info {};
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(folder);
        errno = EPERM;
        return -1;
    }
    // The mask includes the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as 0755
    // is.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder, 0700) != 0) {
        const int error = errno;
        ::close(folder);
        errno = error;
        return -1;
    }
    return folder;
}

} // namespace

std::optional<ScratchFolder::File> ScratchFolder::createFile(std::string_view prefix, std::string_view suffix) {
    // Requests make their body files on the network thread, pictures are
    // made on the main thread: each has its own generator.
    thread_local std::mt19937 generator{std::random_device{}()};
    const int folder = openFolder(true);
    if (folder < 0) return std::nullopt;
    // Only a name collision is retried; after 16 of them errno is still EEXIST.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = std::string(prefix) + std::to_string(std::uniform_int_distribution<std::uint32_t>()(generator)) +
                           std::string(suffix);
        int descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        ::close(folder);
        return File{Paths::join(Paths::scratchDirectory(), name), descriptor};
    }
    // close() may overwrite errno, so the cause is kept across it.
    const int error = errno;
    ::close(folder);
    errno = error;
    return std::nullopt;
}

void ScratchFolder::sweep() {
    const int folder = openFolder(false);
    if (folder < 0) return;
    // fdopendir takes over the descriptor it is given and closedir closes it; the duplicate leaves
    // folder usable for fstatat and unlinkat.
    const int listed = ::dup(folder);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        if (listed >= 0) ::close(listed);
        ::close(folder);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        if (!isOwnName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && info.st_uid == user) ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
    ::close(folder);
}

} // namespace zd
