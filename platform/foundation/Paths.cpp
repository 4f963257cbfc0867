/*
 * Works out folder paths from environment variables, with fixed fallbacks, and takes paths apart
 * as plain text. The documents, caches, config and library folders go through appFolder(), which
 * tries its sources in a fixed order and builds on join(). Nothing here looks at the file system
 * or keeps a result, so a changed variable shows at the next call.
 */
#include "platform/foundation/Paths.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace zd {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come back empty, so callers treat them alike.
    return value ? std::string(value) : std::string();
}

// The XDG rule: a relative value is invalid and ignored.
std::string appFolder(const char* override, std::string_view homeFolder, const char* xdgVariable,
                      std::string_view fallback) {
    // The folder's own variable is used exactly as given: nothing is appended, and a relative path
    // is accepted.
    if (std::string path = environment(override); !path.empty()) return path;
    if (std::string home = environment("ZENDREL_HOME"); !home.empty()) return Paths::join(home, homeFolder);
    if (std::string path = environment(xdgVariable); !path.empty() && path.front() == '/')
        return Paths::join(path, "zendrel");
    return Paths::join(Paths::join(Paths::homeDirectory(), fallback), "zendrel");
}

} // namespace

std::string Paths::homeDirectory() {
    if (std::string home = environment("HOME"); !home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry also returns 0, but leaves found null. pw_dir points into buffer, so
    // it is copied into the returned string before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string Paths::documentsDirectory() { return appFolder("ZENDREL_DOCUMENTS_DIR", "documents", "XDG_DATA_HOME", ".local/share"); }
std::string Paths::cachesDirectory() { return appFolder("ZENDREL_CACHES_DIR", "caches", "XDG_CACHE_HOME", ".cache"); }
std::string Paths::configDirectory() { return appFolder("ZENDREL_CONFIG_DIR", "config", "XDG_CONFIG_HOME", ".config"); }

std::string Paths::libraryDirectory() { return appFolder("ZENDREL_LIBRARY_DIR", "library", "XDG_STATE_HOME", ".local/state"); }

std::string Paths::temporaryDirectory() {
    if (std::string path = environment("TMPDIR"); !path.empty() && path.front() == '/') return path;
    return "/tmp";
}

// Named for the program: the caches folder may be a root other programs
// share, with a "scratch" of their own.
std::string Paths::scratchDirectory() { return join(cachesDirectory(), "zendrel-scratch"); }

std::string Paths::join(std::string_view base, std::string_view component) {
    // An empty base adds no slash: "" and "x" give "x", while "/a/" and "/b" give "/a/b".
    std::string path(base);
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    if (component.empty()) return path;
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
    return path;
}

std::string Paths::lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    // "/a/b/" gives "b". The root has nothing after its slash, so "/" is returned whole.
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string Paths::deletingLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    // "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives an empty string.
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string Paths::extension(std::string_view path) {
    std::string last = lastComponent(path);
    size_t dot = last.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".profile" gives nothing, "a.tar.gz"
    // gives "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

} // namespace zd
