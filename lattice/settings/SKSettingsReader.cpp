/*
 * Turns a settings list on disk into sections of row objects, all within the constructor. The
 * order there matters: the file is located first, its folder gives the place of the string tables
 * and images, and the rows are grouped last. Afterwards the sections stay fixed, and the lookups
 * hand out the stored row objects themselves, not copies, after binding them to this reader. What
 * the build hides comes from one provider shared by all readers, so it has to be set before a
 * reader is made.
 */
#include "lattice/settings/SKSettingsReader.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/UIDevice.h"

#include <filesystem>
#include <utility>

namespace zd {

namespace {

// A static inside a function is created on first use, so the provider can be set even while other
// files' globals are being initialised.
std::function<SKSettingsReader::HiddenRows()>& hiddenRowsProvider() {
    static std::function<SKSettingsReader::HiddenRows()> provider;
    return provider;
}

} // namespace

void SKSettingsReader::setHiddenRows(std::function<HiddenRows()> provider) {
    hiddenRowsProvider() = std::move(provider);
}

SKSettingsReader::HiddenRows SKSettingsReader::hiddenRows() {
    const auto& provider = hiddenRowsProvider();
    // Calling an empty std::function would throw, so without a provider the default is returned,
    // which hides nothing.
    return provider ? provider() : HiddenRows{};
}

SKSettingsReader::SKSettingsReader(std::string name, std::string applicationBundlePath) {
    if (applicationBundlePath.empty()) applicationBundlePath = Bundle::main().resourcePath();
    path_ = locateSettingsFile(name, applicationBundlePath);
    // locateSettingsFile() returns a path even when no file exists, so the folder is set in that
    // case too.
    bundlePath_ = std::filesystem::path(path_).parent_path().string();
    if (std::optional<Value> read = PropertyList::readFile(path_); read && read->isDictionary())
        settingsBundle_ = read->dictionary();
    loadStrings();
    if (settingsBundle_) reinterpretBundle(*settingsBundle_);
}

std::string SKSettingsReader::platformSuffix() {
    Ref<UIDevice> device = UIDevice::currentDevice();
    // No device counts as a phone.
    return device && device->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? "~ipad" : "~iphone";
}

std::string SKSettingsReader::file(std::string_view name, std::string_view folder, std::string_view suffix,
                                   std::string_view extension) {
    return (std::filesystem::path(std::string(folder)) / (std::string(name) + std::string(suffix) + std::string(extension)))
        .string();
}

// The nesting of the loops is the order of preference: folder first, then extension, then device
// suffix. So on a phone Root.inApp.plist wins over Root~iphone.plist, and whatever is found in
// AppSettings.bundle wins over all of Settings.bundle. If nothing exists, the result is
// Settings.bundle/Root.plist.
std::string SKSettingsReader::locateSettingsFile(std::string_view name, const std::string& applicationBundlePath) {
    const std::string suffixes[] = {platformSuffix(), ""};
    std::string candidate;
    for (const char* folder : {"AppSettings.bundle", "Settings.bundle"}) {
        std::string folderPath = (std::filesystem::path(applicationBundlePath) / folder).string();
        for (const char* extension : {".inApp.plist", ".plist"}) {
            for (const std::string& suffix : suffixes) {
                candidate = file(name, folderPath, suffix, extension);
                // The overload with an error code reports a missing folder as "not a file" instead
                // of throwing, so the search goes on.
                std::error_code error;
                if (std::filesystem::is_regular_file(candidate, error)) return candidate;
            }
        }
    }
    return candidate;
}

// Tries each preferred language, then the part before its first dash, and English last: "fr-CA"
// and "de" give fr-CA, fr, de, en. The first table that reads as a dictionary is used alone;
// tables are not merged, so a text missing from it is not looked up in the next language. With no
// table at all strings_ stays empty and texts stand for themselves.
void SKSettingsReader::loadStrings() {
    std::vector<std::string> languages;
    for (const std::string& language : Locale::preferredLanguages()) {
        languages.push_back(language);
        if (size_t dash = language.find('-'); dash != std::string::npos) languages.push_back(language.substr(0, dash));
    }
    languages.push_back("en");
    for (const std::string& language : languages) {
        auto table = std::filesystem::path(bundlePath_) / (language + ".lproj") / (localizationTable_ + ".strings");
        if (std::optional<Value> read = PropertyList::readFile(table.string()); read && read->isDictionary()) {
            strings_ = read->dictionary();
            return;
        }
    }
}

void SKSettingsReader::reinterpretBundle(const Dictionary& settings) {
    std::vector<Section> sections;
    // Asked once, so that one answer holds for the whole list.
    const HiddenRows hidden = hiddenRows();
    const Value* rows = settings.find("PreferenceSpecifiers");
    // Points into sections, where push_back() may move the elements. It is therefore set again
    // after each push_back() and must not be kept across one.
    Section* current = nullptr;
    for (const Value& row : rows ? rows->array() : Array()) {
        if (!row.isDictionary()) continue;
        const Dictionary& dict = row.dictionary();
        // Only the presence of the mark counts, whatever its value.
        if (hidden.brandedEdition && dict.contains("SKHiddenBranded")) continue;
        // Both marks are tested before the row's type, so they work on group rows too: a hidden
        // group starts no section, and the rows after it join the section before it.
        if (hidden.pushNotifications && dict.contains("SKPushNotification")) continue;
        if (dict["Type"].stringValue() == sk_types::Group) {
            sections.push_back(Section{dict, {}});
            current = &sections.back();
            continue;
        }
        // Reached only for rows ahead of the first group; their section has no heading, which the
        // title, footer and key lookups return as empty text.
        if (!current) {
            sections.push_back(Section{});
            current = &sections.back();
        }
        current->rows.push_back(make<SKSpecifier>(dict));
    }
    dataSource_ = std::move(sections);
}

long SKSettingsReader::numberOfRowsForSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<long>(dataSource_[static_cast<size_t>(section)].rows.size());
}

Ref<SKSpecifier> SKSettingsReader::specifierForIndexPath(NSIndexPath indexPath) {
    // This also covers a bad section number: it counts as having 0 rows, so no row index passes.
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsForSection(indexPath.section)) return nullptr;
    Ref<SKSpecifier> row = dataSource_[static_cast<size_t>(indexPath.section)].rows[static_cast<size_t>(indexPath.row)];
    row->setSettingsReader(self<SKSettingsReader>());
    return row;
}

// Searches in display order, so of several rows with the same key the first one is found.
Ref<SKSpecifier> SKSettingsReader::specifierForKey(std::string_view key) {
    for (const Section& section : dataSource_)
        for (const Ref<SKSpecifier>& row : section.rows)
            if (row->key() == key) {
                row->setSettingsReader(self<SKSettingsReader>());
                return row;
            }
    return nullptr;
}

std::string SKSettingsReader::titleForSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& heading = dataSource_[static_cast<size_t>(section)].heading;
    return heading ? titleForStringId((*heading)["Title"].stringValue()) : std::string();
}

std::string SKSettingsReader::footerTextForSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& heading = dataSource_[static_cast<size_t>(section)].heading;
    return heading ? titleForStringId((*heading)["FooterText"].stringValue()) : std::string();
}

// The key is an identifier, so unlike the title and footer it is not translated.
std::string SKSettingsReader::keyForSection(long section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& heading = dataSource_[static_cast<size_t>(section)].heading;
    return heading ? (*heading)["Key"].stringValue() : std::string();
}

// An entry that is not a string is treated as no translation.
std::string SKSettingsReader::titleForStringId(std::string_view text) const {
    if (const Value* translation = strings_.find(text); translation && translation->isString())
        return std::string(translation->string());
    return std::string(text);
}

// Only joins the name to the list's folder; whether the image exists is not checked.
std::string SKSettingsReader::pathForImageNamed(std::string_view name) const {
    return (std::filesystem::path(bundlePath_) / std::string(name)).string();
}

} // namespace zd
