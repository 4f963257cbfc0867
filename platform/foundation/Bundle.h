// Bundle: what the application knows about itself, and where its resources are.
//
// The info dictionary carries the platform's keys (CFBundleDisplayName,
// CFBundleName, CFBundleShortVersionString, CFBundleVersion,
// CFBundleIdentifier). Resources (smilies, the seed forum store, images)
// live in one folder: $ZENDREL_BUNDLE_DIR when set, else share/zendrel
// beside the program's folder, which is where both an installed program and
// the build tree (cmake's zd_resources) keep them. Modules the program loads
// only when needed (the web engine) sit the same way in lib/zendrel, or in
// $ZENDREL_LIBRARY_DIR when set.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace zd {

class Bundle {
public:
    static const Bundle& main();

    const Dictionary& infoDictionary() const { return info_; }
    Value objectForInfoDictionaryKey(std::string_view key) const;

    std::string displayName() const;
    std::string name() const;
    std::string shortVersion() const;
    std::string version() const;
    std::string identifier() const;

    const std::string& resourcePath() const { return resourcePath_; }
    // The resource's path, or empty when there is no such file. type is the
    // extension without its dot and may be empty; subdirectory too.
    std::string pathForResource(std::string_view name, std::string_view type,
                                std::string_view subdirectory = {}) const;
    // The folder of the program's loadable modules.
    const std::string& libraryPath() const { return libraryPath_; }

private:
    Bundle();
    Dictionary info_;
    std::string resourcePath_;
    std::string libraryPath_;
};

} // namespace zd
