// Settings lists written into a test's own folder, laid out as an
// application bundle ("<folder>/Settings.bundle/Root.plist"), with a string
// table beside them, for the kit's readers and screens.
#pragma once

#include "platform/foundation/tests/support/TestFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace zd::test {

// The XML property list of a dictionary body ("<key>..</key><string>..</string>...").
inline std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// A settings list of the rows given as XML dictionaries.
inline std::string settingsList(const std::string& rows) {
    return plist("<key>PreferenceSpecifiers</key><array>" + rows + "</array>");
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class SettingsBundle {
public:
    explicit SettingsBundle(std::string_view kind) : folder_(kind) {}

    std::string root() const { return folder_.path().string(); }
    std::filesystem::path settingsFolder() const { return folder_.path() / "Settings.bundle"; }

    // name without extension, e.g. "Root" or "Root~iphone.inApp".
    void writeList(const std::string& name, const std::string& rows, const std::string& folder = "Settings.bundle") {
        writeFile(folder_.path() / folder / (name + ".plist"), settingsList(rows));
    }
    // The string table "Root" in English.
    void writeStrings(const std::string& body) {
        writeFile(settingsFolder() / "en.lproj" / "Root.strings", plist(body));
    }

private:
    TestFolder folder_;
};

} // namespace zd::test
