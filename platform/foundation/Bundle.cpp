/*
 * Settles the program's identity strings and its two folders once, in the constructor, and answers
 * later queries from those stored values. The folders come from the executable's own location
 * unless the environment names others, so changing the environment after the first call to main()
 * has no effect. Of the queries, only pathForResource looks at the disk.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <climits>
#include <cstdlib>

#include <unistd.h>

#ifndef ZD_VERSION
#define ZD_VERSION "0.0.0"
#endif

namespace zd {

namespace {

std::string programFolder() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the path is taken by its returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    return Paths::deletingLastComponent(std::string_view(path, static_cast<size_t>(length)));
}

} // namespace

const Bundle& Bundle::main() {
    // Built on first use and never deleted, so references to it stay valid while other statics are
    // destroyed at exit.
    static const Bundle* bundle = new Bundle;
    return *bundle;
}

Bundle::Bundle() {
    info_.set("CFBundleDisplayName", "Zendrel");
    info_.set("CFBundleName", "Zendrel");
    info_.set("CFBundleShortVersionString", ZD_VERSION);
    info_.set("CFBundleVersion", ZD_VERSION);
    info_.set("CFBundleIdentifier", "net.zendrel.Zendrel");

    // For /opt/x/bin/app the program folder is /opt/x/bin and the prefix /opt/x, which gives
    // /opt/x/share/zendrel and /opt/x/lib/zendrel.
    const std::string prefix = Paths::deletingLastComponent(programFolder());
    // A variable that is set but empty counts as unset.
    if (const char* overridden = std::getenv("ZENDREL_BUNDLE_DIR"); overridden && *overridden) {
        resourcePath_ = overridden;
    } else {
        resourcePath_ = Paths::join(prefix, "share/zendrel");
    }
    if (const char* overridden = std::getenv("ZENDREL_LIBRARY_DIR"); overridden && *overridden) {
        libraryPath_ = overridden;
    } else {
        libraryPath_ = Paths::join(prefix, "lib/zendrel");
    }
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const { return info_[key]; }

std::string Bundle::displayName() const { return std::string(info_["CFBundleDisplayName"].string()); }
std::string Bundle::name() const { return std::string(info_["CFBundleName"].string()); }
std::string Bundle::shortVersion() const { return std::string(info_["CFBundleShortVersionString"].string()); }
std::string Bundle::version() const { return std::string(info_["CFBundleVersion"].string()); }
std::string Bundle::identifier() const { return std::string(info_["CFBundleIdentifier"].string()); }

std::string Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const {
    // A resource name never climbs out of the resource folder.
    auto climbs = [](std::string_view part) {
        // The two dots must fill a whole path component: "../a", "a/.." and "a/../b" are refused,
        // while "a..b" passes.
        return part == ".." || part.starts_with("../") || part.ends_with("/..") ||
               part.find("/../") != std::string_view::npos;
    };
    if (name.empty() || climbs(subdirectory)) return {};
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    // Neither part need climb alone: the name "." with the type "/x" joins to "../x".
    if (climbs(file)) return {}; // the name and its type together, too
    std::string path = Paths::join(Paths::join(resourcePath_, subdirectory), file);
    return FileManager::fileExists(path) ? path : std::string();
}

} // namespace zd
