/*
 * Wraps the system's file calls so that failures come back as false or nullopt, with the reason
 * written to the caller's Error when one is given. Both fail() helpers build that error from an
 * errno value and return false, so a caller can report and return in one step. Moving across file
 * systems is built on copyItem and removeItem, and writeAtomically replaces a file by renaming a
 * finished temporary one over it.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zd {

namespace fs = std::filesystem;

namespace {

bool fail(Error* error, int code, std::string_view what, const std::string& path) {
    if (error) {
        *error = Error::withDescription(FileManager::ErrorDomain, code,
                                        format("%.*s \"%s\": %s", static_cast<int>(what.size()), what.data(),
                                               path.c_str(), std::strerror(code)));
    }
    return false;
}

bool fail(Error* error, const std::error_code& code, std::string_view what, const std::string& path) {
    // A code of 0 would read as success in the error, so EIO takes its place.
    return fail(error, code.value() ? code.value() : EIO, what, path);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop goes on with the rest. A call
        // interrupted by a signal is repeated.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

bool FileManager::fileExists(const std::string& path, bool* isDirectory) {
    struct stat info{};
    // stat follows links, so a link whose target is gone counts as missing. isDirectory is left
    // untouched then.
    if (::stat(path.c_str(), &info) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
    return true;
}

bool FileManager::createDirectory(const std::string& path, bool withIntermediates, Error* error, unsigned mode) {
    // Without intermediates an existing folder is an error (EEXIST); with them it is success.
    if (!withIntermediates) {
        if (::mkdir(path.c_str(), mode) != 0) return fail(error, errno, "Cannot create folder", path);
        return true;
    }
    bool isDirectory = false;
    if (fileExists(path, &isDirectory)) return isDirectory ? true : fail(error, EEXIST, "Cannot create folder", path);
    std::string parent = Paths::deletingLastComponent(path);
    // The recursion climbs until it meets something that exists, or until the path has no further
    // parent, and makes the folders on the way back.
    if (!parent.empty() && parent != path && !createDirectory(parent, true, error, mode)) return false;
    // EEXIST is accepted, as another process may have made the folder since the check.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return fail(error, errno, "Cannot create folder", path);
    return true;
}

bool FileManager::copyItem(const std::string& from, const std::string& to, Error* error) {
    std::error_code code;
    // symlink_status looks at the link itself, so even a link to nothing counts as taken.
    if (fs::exists(fs::symlink_status(to, code))) return fail(error, EEXIST, "Cannot copy to", to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) return fail(error, code, "Cannot copy", from);
    return true;
}

bool FileManager::moveItem(const std::string& from, const std::string& to, Error* error) {
    std::error_code code;
    // rename would silently replace an existing file, so the target is checked first.
    if (fs::exists(fs::symlink_status(to, code))) return fail(error, EEXIST, "Cannot move to", to);
    fs::rename(from, to, code);
    if (code == std::errc::cross_device_link) {
        // Another file system: copy, then remove the original.
        if (!copyItem(from, to, error)) return false;
        // Reached only after the whole copy has succeeded.
        return removeItem(from, error);
    }
    if (code) return fail(error, code, "Cannot move", from);
    return true;
}

std::optional<std::string> FileManager::moveItemAside(const std::string& path, std::string_view label, Error* error) {
    char stamp[32];
    const std::time_t now = static_cast<std::time_t>(Clock::now().seconds);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = format("%s.%.*s-%s", path.c_str(), static_cast<int>(label.size()), label.data(), stamp);
    for (int n = 1; n < 1000; ++n) {
        // For path "list" and label "bad" the names run list.bad-20240102-030405, then the same
        // with -2, up to -999.
        std::string aside = n == 1 ? base : format("%s-%d", base.c_str(), n);
        // The name is taken and the file moved in one step, so two processes
        // setting files aside at once cannot replace each other's.
        int result = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that kind of rename.
            if (fileExists(aside)) continue;
            result = ::rename(path.c_str(), aside.c_str());
        }
        if (result == 0) return aside;
        // Only a taken name leads to the next number; other errors end the search.
        if (errno != EEXIST) {
            fail(error, errno, "Cannot set aside", path);
            return std::nullopt;
        }
    }
    fail(error, EEXIST, "Cannot set aside", path);
    return std::nullopt;
}

bool FileManager::removeItem(const std::string& path, Error* error) {
    std::error_code code;
    // remove_all takes a missing path for success, so that case is reported here. A link is
    // removed itself, not what it points to.
    if (!fs::exists(fs::symlink_status(path, code))) return fail(error, ENOENT, "Cannot remove", path);
    fs::remove_all(path, code);
    if (code) return fail(error, code, "Cannot remove", path);
    return true;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const std::string& path, Error* error) {
    std::error_code code;
    fs::directory_iterator it(path, code);
    if (code) {
        fail(error, code, "Cannot list", path);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(code)) {
        if (code) break;
        names.push_back(it->path().filename().string());
    }
    // A failed increment turns the iterator into the end one, so only code tells an error from a
    // finished listing.
    if (code) {
        fail(error, code, "Cannot list", path);
        return std::nullopt;
    }
    // The system lists names in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::uint64_t> FileManager::fileSize(const std::string& path, Error* error) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        fail(error, errno, "Cannot read size of", path);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::uint64_t> FileManager::directorySize(const std::string& path, Error* error) {
    std::error_code code;
    std::uint64_t total = 0;
    // By default the iterator does not enter links to folders, so a link back to a parent cannot
    // make it loop.
    fs::recursive_directory_iterator it(path, code);
    if (code) {
        fail(error, code, "Cannot list", path);
        return std::nullopt;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        if (code) break;
        std::error_code sizeCode;
        if (it->is_regular_file(sizeCode)) total += it->file_size(sizeCode);
    }
    if (code) {
        fail(error, code, "Cannot list", path);
        return std::nullopt;
    }
    return total;
}

std::optional<Date> FileManager::modificationDate(const std::string& path, Error* error) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        fail(error, errno, "Cannot read date of", path);
        return std::nullopt;
    }
    return Date{static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9};
}

bool FileManager::setModificationDate(const std::string& path, Date date, Error* error) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // Rounding down keeps the nanoseconds from going negative, which the call would refuse: -0.25
    // becomes second -1 and 750000000 nanoseconds.
    double whole = std::floor(date.seconds);
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((date.seconds - whole) * 1e9);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return fail(error, errno, "Cannot set date of", path);
    return true;
}

std::optional<Data> FileManager::contentsOfFile(const std::string& path, Error* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, errno, "Cannot open", path);
        return std::nullopt;
    }
    Data data;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first because close may change errno.
            int code = errno;
            ::close(fd);
            fail(error, code, "Cannot read", path);
            return std::nullopt;
        }
        if (got == 0) break;
        data.insert(data.end(), buffer, buffer + got);
    }
    ::close(fd);
    return data;
}

bool FileManager::writeAtomically(const std::string& path, std::string_view bytes, unsigned mode, Error* error) {
    // The name extends path, which keeps the file on the same file system, as rename needs.
    // mkostemp writes the name it chose over the X's.
    std::string temporary = path + std::string(TemporarySuffix) + "XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, errno, "Cannot create temporary file for", path);
    auto abandon = [&](int code, std::string_view what) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, code, what, path);
    };
    // mkostemp creates the file for its owner alone; fchmod sets the wanted mode in full, as the
    // umask does not apply to it.
    if (::fchmod(fd, mode) != 0) return abandon(errno, "Cannot set mode of");
    if (!writeAll(fd, bytes)) return abandon(errno, "Cannot write");
    // The bytes must be on the disk before the rename, or a crash could leave the new name with
    // missing contents.
    if (::fsync(fd) != 0) return abandon(errno, "Cannot flush");
    // Not through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, "Cannot write", path);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code, "Cannot replace", path);
    }
    // The rename itself reaches the disk only with its folder.
    std::string folder = Paths::deletingLastComponent(path);
    if (folder.empty()) folder = ".";
    // The new file is already in place, so a folder that cannot be opened or flushed is not
    // reported as a failure.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::string FileManager::uniqueTemporaryPath(std::string_view prefix) {
    for (;;) {
        std::string path = Paths::join(Paths::temporaryDirectory(),
                                       std::string(prefix) + "-" + Random::hexString(8));
        // The path is only found free, not created; createTemporaryFile makes the file as well.
        if (!fileExists(path)) return path;
    }
}

std::optional<std::string> FileManager::createTemporaryFile(std::string_view prefix, Error* error) {
    std::string pattern = Paths::join(Paths::temporaryDirectory(), std::string(prefix) + "-XXXXXX");
    // Creates the file and fills in the X's in one step. The empty file stays for the caller to
    // use and remove.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fail(error, errno, "Cannot create temporary file", pattern);
        return std::nullopt;
    }
    ::close(fd);
    return pattern;
}

} // namespace zd
