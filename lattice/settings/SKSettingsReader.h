// SKSettingsReader: finds a settings list, reads it and groups its rows
// into sections.
//
// A settings list is an XML property list whose "PreferenceSpecifiers"
// array holds row dictionaries in display order; a "PSGroupSpecifier" row
// starts a section and gives its header, footer and key, and rows before
// the first group form a section without heading. The list "Root" is
// looked for in the application bundle's "AppSettings.bundle", then
// "Settings.bundle", as Root~iphone.inApp.plist, Root.inApp.plist,
// Root~iphone.plist and Root.plist (~ipad on a tablet). Texts translate
// through the string table "Root" beside the list
// (<folder>/<language>.lproj/Root.strings, itself an XML property list);
// a text without a translation stands for itself.
//
// Two kinds of row disappear by the build: those marked "SKHiddenBranded"
// in the branded single-forum edition, those marked "SKPushNotification"
// when the build hides push notifications. The toolkit cannot know the
// build, so the application tells it through setHiddenRows().
#pragma once

#include "lattice/settings/SKSpecifier.h"
#include "platform/foundation/NSIndexPath.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class SKSettingsReader : public Object {
public:
    // What the build hides; read each time a list is read.
    struct HiddenRows {
        bool brandedEdition = false;
        bool pushNotifications = false;
    };
    // Null puts back "hide nothing".
    static void setHiddenRows(std::function<HiddenRows()> provider);
    static HiddenRows hiddenRows();

    // One section: the group row that heads it (when it has one), then its rows.
    struct Section {
        std::optional<Dictionary> heading;
        std::vector<Ref<SKSpecifier>> rows;
    };

    // The list named `file` (no extension) of the application bundle at
    // applicationBundlePath; empty means Bundle::main()'s resources.
    explicit SKSettingsReader(std::string file = "Root", std::string applicationBundlePath = {});

    const std::string& path() const { return path_; }
    const std::string& localizationTable() const { return localizationTable_; }
    const std::string& bundlePath() const { return bundlePath_; }
    // The list as read; nullopt when the file is missing or not a dictionary.
    const std::optional<Dictionary>& settingsBundle() const { return settingsBundle_; }
    const std::vector<Section>& dataSource() const { return dataSource_; }

    long numberOfSections() const { return static_cast<long>(dataSource_.size()); }
    long numberOfRowsForSection(long section) const;
    // The row, now translating through this reader; null outside the list.
    Ref<SKSpecifier> specifierForIndexPath(NSIndexPath indexPath);
    // The first row (never a group) whose key is key.
    Ref<SKSpecifier> specifierForKey(std::string_view key);
    // Translated texts of a section's group row; empty without heading.
    std::string titleForSection(long section) const;
    std::string footerTextForSection(long section) const;
    std::string keyForSection(long section) const;

    std::string titleForStringId(std::string_view text) const;
    std::string pathForImageNamed(std::string_view name) const;

    // The candidate that exists, else the last one tried.
    static std::string locateSettingsFile(std::string_view name, const std::string& applicationBundlePath);
    static std::string file(std::string_view name, std::string_view folder, std::string_view suffix,
                            std::string_view extension);
    // "~ipad" on a tablet, "~iphone" otherwise.
    static std::string platformSuffix();

private:
    void reinterpretBundle(const Dictionary& settings);
    void loadStrings();

    std::string path_;
    std::string localizationTable_ = "Root";
    std::string bundlePath_;
    std::optional<Dictionary> settingsBundle_;
    std::vector<Section> dataSource_;
    Dictionary strings_;
};

} // namespace zd
