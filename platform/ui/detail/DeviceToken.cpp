/*
 * Hands out this installation's token, reading it from a file and making it when no complete one
 * is there. The callback runs exactly once on every path, before installationDeviceToken()
 * returns, with either a token or an error.
 */
#include "platform/ui/detail/DeviceToken.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace zd::detail {

namespace {

constexpr size_t kTokenBytes = 32;

std::string dataFolder() { return Paths::documentsDirectory(); }

std::optional<Data> readToken(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    Data token(kTokenBytes);
    size_t read = std::fread(token.data(), 1, token.size(), f);
    std::fclose(f);
    // A short file counts as no token, so the caller makes a new one and writes it over the old.
    if (read != kTokenBytes) return std::nullopt;
    return token;
}

Error failure(const std::string& what) {
    // Reads errno, so call it straight after the system call that failed.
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
    // A short count is a failure too, or a token with unfilled bytes would be stored for good.
    if (getrandom(token.data(), token.size(), 0) != ssize_t(token.size())) {
        done({}, failure("no random bytes for the device token"));
        return;
    }
    Error error("", 0);
    // The token is handed out only once it is saved; otherwise the next start would make a
    // different one. The || stops at the first failure, so the error text belongs to the step that
    // failed.
    if (!FileManager::createDirectory(folder, true, &error, 0700) ||
        !FileManager::writeAtomically(file, std::string_view(reinterpret_cast<const char*>(token.data()), token.size()),
                                      0600, &error)) {
        done({}, Error::withDescription("UIApplicationErrorDomain", 3000,
                                        "cannot keep the device token: " + error.localizedDescription()));
        return;
    }
    done(token, std::nullopt);
}

} // namespace zd::detail
