#include "platform/ui/detail/DeviceToken.h"

#include "platform/foundation/Paths.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace zd::detail {

namespace {

constexpr size_t kTokenBytes = 32;

std::string dataFolder() { return Paths::documentsDirectory(); }

bool makeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::optional<Data> readToken(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    Data token(kTokenBytes);
    size_t read = std::fread(token.data(), 1, token.size(), f);
    std::fclose(f);
    if (read != kTokenBytes) return std::nullopt;
    return token;
}

Error failure(const std::string& what) {
    return Error::withDescription("UIApplicationErrorDomain", 3000, what + ": " + std::strerror(errno));
}

} // namespace

void installationDeviceToken(std::function<void(Data, std::optional<Error>)> done) {
    std::string folder = dataFolder();
    if (folder.empty()) {
        done({}, Error::withDescription("UIApplicationErrorDomain", 3000, "no home folder for the device token"));
        return;
    }
    std::string file = folder + "/device-token";
    if (auto token = readToken(file)) {
        done(*token, std::nullopt);
        return;
    }
    Data token(kTokenBytes);
    if (getrandom(token.data(), token.size(), 0) != ssize_t(token.size())) {
        done({}, failure("no random bytes for the device token"));
        return;
    }
    if (!makeFolders(folder)) {
        done({}, failure("cannot make " + folder));
        return;
    }
    // Written whole to a temporary file and renamed, so a crash never leaves
    // half a token behind.
    std::string temporary = file + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        done({}, failure("cannot write the device token"));
        return;
    }
    bool ok = write(fd, token.data(), token.size()) == ssize_t(token.size());
    ok = (fsync(fd) == 0) && ok;
    close(fd);
    if (!ok || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        done({}, failure("cannot write the device token"));
        return;
    }
    done(token, std::nullopt);
}

} // namespace zd::detail
