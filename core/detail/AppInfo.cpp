/*
 * Answers questions about the program with fixed values and about the device's system and machine
 * through uname, giving an empty string when that fails.
 */
#include "core/detail/AppInfo.h"

#include "platform/foundation/Paths.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace zd::detail {

std::string appBundleName() { return "Zendrel"; }
std::string appBundleIdentifier() { return "org.zendrel.Zendrel"; }
std::string appShortVersion() { return "1.5.7"; }

std::string appResourcePath(const std::string& relativePath) {
    const char* folder = std::getenv("ZENDREL_BUNDLE_DIR");
    // The environment variable wins over the built-in folder whenever it is set, even to an empty
    // string.
    return Paths::join(folder ? folder : ZD_BUNDLE_DIR, relativePath);
}

std::string deviceModel() { return "Linux"; }

std::string deviceSystemVersion() {
    utsname name{};
    return uname(&name) == 0 ? name.release : "";
}

std::string deviceMachineName() {
    utsname name{};
    return uname(&name) == 0 ? name.machine : "";
}

} // namespace zd::detail
