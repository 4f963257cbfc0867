// The settings kit's model: finding a list by the device's idiom, grouping
// rows into sections, dropping the rows a build hides, the titles of
// values, toggle defaults, text-entry traits and the stores.
#include "lattice/settings/SKSettingsReader.h"
#include "lattice/settings/SKSettingsStore.h"
#include "lattice/settings/tests/SettingsListFixture.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace zd::test {
namespace {

// The arguments go into the XML as they are, so a title with markup characters would have to be
// escaped by the caller. extra takes further key and value pairs for the same dictionary.
std::string row(const std::string& type, const std::string& key, const std::string& title,
                const std::string& extra = {}) {
    return "<dict><key>Type</key><string>" + type + "</string><key>Key</key><string>" + key +
           "</string><key>Title</key><string>" + title + "</string>" + extra + "</dict>";
}

// A group gets no "Key" of its own; a test that needs one passes it in extra.
std::string group(const std::string& title, const std::string& extra = {}) {
    return "<dict><key>Type</key><string>PSGroupSpecifier</string><key>Title</key><string>" + title + "</string>" +
           extra + "</dict>";
}

// Row titles of each section, a section's heading first in brackets.
std::string layout(SKSettingsReader& reader) {
    // For a row A ahead of a group G that holds B, the text is "[] A | [G] B". Empty brackets
    // stand for a section without a heading.
    std::string text;
    for (long s = 0; s < reader.numberOfSections(); ++s) {
        if (s) text += " | ";
        text += "[" + reader.titleForSection(s) + "]";
        for (long r = 0; r < reader.numberOfRowsForSection(s); ++r)
            text += " " + reader.specifierForIndexPath(NSIndexPath::indexPathForRow(r, s))->title();
    }
    return text;
}

class SettingsReaderTest : public ::testing::Test {
protected:
    // The hidden-rows hook is static and would outlive the test. One test installs a lambda that
    // refers to its loop variable, so leaving it in place would let a later reader call into dead
    // storage.
    void TearDown() override { SKSettingsReader::setHiddenRows(nullptr); }
    SettingsBundle bundle{"settings-reader"};
};

TEST_F(SettingsReaderTest, TheListIsFoundByIdiomInTheAppSettingsFolderFirst) {
    struct Case {
        UIDeviceProfile profile;
        std::vector<std::string> files; // "folder/name"
        std::string expected;
    };
    // The first case shows the folder deciding between equal names. The second puts "Root.inApp"
    // ahead of "Root~iphone", the third has a phone pass over the "~ipad" list, the fourth has a
    // tablet prefer it to the plain one, and the last has the in-app list win among those for the
    // phone.
    const Case cases[] = {
        {UIDeviceProfile::phone(), {"Settings.bundle/Root", "AppSettings.bundle/Root"}, "AppSettings.bundle/Root.plist"},
        {UIDeviceProfile::phone(), {"Settings.bundle/Root~iphone", "Settings.bundle/Root.inApp"},
         "Settings.bundle/Root.inApp.plist"},
        {UIDeviceProfile::phone(), {"Settings.bundle/Root~ipad", "Settings.bundle/Root"}, "Settings.bundle/Root.plist"},
        {UIDeviceProfile::tablet(), {"Settings.bundle/Root~ipad", "Settings.bundle/Root"},
         "Settings.bundle/Root~ipad.plist"},
        {UIDeviceProfile::phone(), {"Settings.bundle/Root~iphone.inApp", "Settings.bundle/Root~iphone"},
         "Settings.bundle/Root~iphone.inApp.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case builds its own bundle, so lists written for an earlier case cannot be found in
        // its place.
        SettingsBundle files("settings-find");
        for (const std::string& file : c.files) {
            // "Settings.bundle/Root.inApp" splits into the folder "Settings.bundle" and the name
            // "Root.inApp". writeList takes the name first and adds ".plist" itself.
            size_t slash = file.find('/');
            files.writeList(file.substr(slash + 1), row("PSToggleSwitchSpecifier", "k", "T"), file.substr(0, slash));
        }
        UITestDriver::Options options;
        options.profile = c.profile;
        // The application is started with the case's device profile before the reader is made, so
        // the idiom is in place when the reader looks for its list.
        UITestDriver driver(options);
        driver.start(make<UIApplicationDelegate>());
        auto reader = make<SKSettingsReader>("Root", files.root());
        EXPECT_EQ(reader->path(), files.root() + "/" + c.expected);
        EXPECT_TRUE(reader->settingsBundle());
    }

    // Nothing there: the last candidate, nothing read, no sections.
    auto missing = make<SKSettingsReader>("Root", bundle.root());
    // A path is reported even though no file exists there, so it cannot be used to tell whether a
    // list was loaded.
    EXPECT_EQ(missing->path(), bundle.root() + "/Settings.bundle/Root.plist");
    EXPECT_FALSE(missing->settingsBundle());
    EXPECT_EQ(missing->numberOfSections(), 0);
}

TEST_F(SettingsReaderTest, GroupRowsStartSectionsAndHiddenGroupsJoinTheirRowsToThePreviousOne) {
    struct Case {
        const char* name;
        std::string rows;
        SKSettingsReader::HiddenRows hidden;
        std::string expected;
    };
    // The key is given as false, and yet the rows carrying it are dropped in the cases below:
    // being present is what counts, not the value.
    std::string branded = "<key>SKHiddenBranded</key><false/>";
    std::string push = "<key>SKPushNotification</key><true/>";
    // In hidden, the first flag drops branded rows and the second push rows. A hidden group takes
    // only its heading away: its rows join the section before, giving "[G1] A B". When no section
    // precedes it, they form one without a heading, giving "[] A | [G] B".
    const Case cases[] = {
        {"leading rows", row("X", "a", "A") + group("G") + row("X", "b", "B"), {}, "[] A | [G] B"},
        {"two groups in a row", group("G1") + group("G2") + row("X", "a", "A"), {}, "[G1] | [G2] A"},
        {"a hidden group mid-list", group("G1") + row("X", "a", "A") + group("Gone", branded) + row("X", "b", "B"),
         {true, false}, "[G1] A B"},
        {"a hidden first group", group("Gone", branded) + row("X", "a", "A") + group("G") + row("X", "b", "B"),
         {true, false}, "[] A | [G] B"},
        {"not hidden outside the branded edition", group("Kept", branded) + row("X", "a", "A"), {}, "[Kept] A"},
        {"branded and push rows dropped",
         group("G") + row("X", "a", "A", branded) + row("X", "b", "B", push) + row("X", "c", "C"), {true, true},
         "[G] C"},
        {"push rows only when push is hidden", group("G") + row("X", "a", "A", branded) + row("X", "b", "B", push),
         {true, false}, "[G] B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same "Root" list, so the reader must be made anew after this
        // write.
        bundle.writeList("Root", c.rows);
        // The hook is installed before the reader is made, so it applies from the reader's first
        // look at the rows. It refers to c, which is alive for this pass of the loop only; the
        // next pass replaces the hook and TearDown removes the last one.
        SKSettingsReader::setHiddenRows([&] { return c.hidden; });
        auto reader = make<SKSettingsReader>("Root", bundle.root());
        EXPECT_EQ(layout(*reader), c.expected);
    }
}

TEST_F(SettingsReaderTest, SectionsWithoutHeadingHaveNoTitleFooterOrKey) {
    bundle.writeStrings("<key>Display</key><string>Anzeige</string>");
    // The row "lead" comes before any group, which is what produces a first section without a
    // heading.
    bundle.writeList("Root", row("X", "lead", "Lead") +
                                 group("Display", "<key>FooterText</key><string>Below</string><key>Key</key>"
                                                  "<string>displayGroup</string>") +
                                 row("X", "size", "Size"));
    auto reader = make<SKSettingsReader>("Root", bundle.root());
    ASSERT_EQ(reader->numberOfSections(), 2);
    EXPECT_EQ(reader->titleForSection(0), "");
    EXPECT_EQ(reader->footerTextForSection(0), "");
    EXPECT_EQ(reader->keyForSection(0), "");
    // "Display" has an entry in the string table and comes back translated. "Below" has none and
    // comes back unchanged, as does the title "Size" further down.
    EXPECT_EQ(reader->titleForSection(1), "Anzeige");
    EXPECT_EQ(reader->footerTextForSection(1), "Below");
    EXPECT_EQ(reader->keyForSection(1), "displayGroup");
    ASSERT_TRUE(reader->specifierForKey("size"));
    EXPECT_EQ(reader->specifierForKey("size")->title(), "Size");
    EXPECT_FALSE(reader->specifierForKey("displayGroup")) << "group rows never match a key";
    // Section 1 holds a single row, so row 1 is one past its end, and the answer is null rather
    // than a failure.
    EXPECT_FALSE(reader->specifierForIndexPath(NSIndexPath::indexPathForRow(1, 1)));
}

TEST_F(SettingsReaderTest, TheTitleOfAValueMatchesNumbersByTheirTextAndIsTranslated) {
    bundle.writeStrings("<key>Three</key><string>Drei</string>");
    // The values are text on purpose: the number 3 equals neither of them and is found only
    // through its integer written as "3".
    std::string choices = "<key>Values</key><array><string>1</string><string>3</string></array>"
                          "<key>Titles</key><array><string>One</string><string>Three</string></array>";
    bundle.writeList("Root", row("PSMultiValueSpecifier", "count", "Count", choices) +
                                 row("PSMultiValueSpecifier", "odd", "Odd",
                                     "<key>Values</key><array><integer>1</integer><integer>2</integer></array>"
                                     "<key>Titles</key><array><string>One</string></array>"));
    // The reader has to stay alive for the whole test. Rows refer to it weakly, and without it the
    // title would be the untranslated "Three".
    auto reader = make<SKSettingsReader>("Root", bundle.root());
    Ref<SKSpecifier> count = reader->specifierForKey("count");
    ASSERT_TRUE(count);
    struct Case {
        Value value;
        std::optional<std::string> title;
    } cases[] = {
        {Value(3), "Drei"}, {Value("3"), "Drei"}, {Value(1), "One"}, {Value(2), std::nullopt},
        {Value("x"), std::nullopt}, {Value(), std::nullopt},
    };
    // Value(3) reaches position 1, whose title "Three" is translated to "Drei", while "One" has no
    // entry and stays. 2 has no counterpart even as text, and "x" and null are not numbers, so
    // they get no second try.
    for (const Case& c : cases) EXPECT_EQ(count->titleForCurrentValue(c.value), c.title) << c.value.description();
    EXPECT_EQ(count->multipleValuesCount(), 2u);
    // The value 1 is in the list and position 0 does have a title, but two values against one
    // title rule out an answer for the whole row.
    EXPECT_EQ(reader->specifierForKey("odd")->titleForCurrentValue(Value(1)), std::nullopt)
        << "values and titles that do not pair up answer nothing";
}

// The third case is the telling one: a default of 1 would read as on, but it equals "FalseValue"
// and so is off. The last has no default at all and must stay off, though its missing default and
// missing "TrueValue" are both null.
TEST_F(SettingsReaderTest, ToggleDefaultsFollowTheTrueAndFalseValues) {
    struct Case {
        const char* extra;
        bool on;
    } cases[] = {
        {"<key>DefaultValue</key><string>YES</string><key>TrueValue</key><string>YES</string>"
         "<key>FalseValue</key><string>NO</string>",
         true},
        {"<key>DefaultValue</key><string>NO</string><key>TrueValue</key><string>YES</string>"
         "<key>FalseValue</key><string>NO</string>",
         false},
        {"<key>DefaultValue</key><integer>1</integer><key>FalseValue</key><integer>1</integer>", false},
        {"<key>DefaultValue</key><false/>", false},
        {"<key>DefaultValue</key><true/>", true},
        {"", false},
    };
    for (const Case& c : cases) {
        // The list goes through a file and the reader, so the comparison uses the value types that
        // parsing yields: text, integer or boolean.
        bundle.writeList("Root", row("PSToggleSwitchSpecifier", "t", "T", c.extra));
        auto reader = make<SKSettingsReader>("Root", bundle.root());
        EXPECT_EQ(reader->specifierForKey("t")->defaultBoolValue(), c.on) << c.extra;
    }
}

TEST_F(SettingsReaderTest, TextEntryTraitsReadTheirNamesAndDefaultToZero) {
    struct Case {
        Dictionary row;
        UIKeyboardType keyboard;
        UITextAutocapitalizationType capitals;
        UITextAutocorrectionType correction;
    };
    // The last case covers what the tables do not know: an unlisted keyboard name, a number where
    // a name belongs, and an unlisted correction name. All three fall back to 0, and so do traits
    // that a row leaves out.
    const Case cases[] = {
        {{{"KeyboardType", "Alphabet"}, {"AutocapitalizationType", "Words"}, {"AutocorrectionType", "No"}},
         UIKeyboardTypeASCIICapable, UITextAutocapitalizationTypeWords, UITextAutocorrectionTypeNo},
        {{{"KeyboardType", "NumbersAndPunctuation"}, {"AutocapitalizationType", "Sentences"}, {"AutocorrectionType", "Yes"}},
         UIKeyboardTypeNumbersAndPunctuation, UITextAutocapitalizationTypeSentences, UITextAutocorrectionTypeYes},
        {{{"KeyboardType", "URL"}, {"AutocapitalizationType", "AllCharacters"}, {"AutocorrectionType", "Default"}},
         UIKeyboardTypeURL, UITextAutocapitalizationTypeAllCharacters, UITextAutocorrectionTypeDefault},
        {{{"KeyboardType", "NumberPad"}, {"AutocapitalizationType", "None"}}, UIKeyboardTypeNumberPad,
         UITextAutocapitalizationTypeNone, UITextAutocorrectionTypeDefault},
        {{{"KeyboardType", "EmailAddress"}}, UIKeyboardTypeEmailAddress, UITextAutocapitalizationTypeNone,
         UITextAutocorrectionTypeDefault},
        {{{"KeyboardType", "Telex"}, {"AutocapitalizationType", 2}, {"AutocorrectionType", "maybe"}},
         UIKeyboardTypeDefault, UITextAutocapitalizationTypeNone, UITextAutocorrectionTypeDefault},
    };
    for (const Case& c : cases) {
        // The row is built straight from a dictionary, with no reader, because the traits are
        // looked up by name and never translated.
        SKSpecifier field(c.row);
        EXPECT_EQ(field.keyboardType(), c.keyboard) << Value(c.row).description();
        EXPECT_EQ(field.autocapitalizationType(), c.capitals) << Value(c.row).description();
        EXPECT_EQ(field.autoCorrectionType(), c.correction) << Value(c.row).description();
    }
}

TEST_F(SettingsReaderTest, StoresKeepValuesAndTheAbstractOneRefusesToGuess) {
    auto abstract = make<SKAbstractSettingsStore>();
    // setBool has no storage of its own. It ends in the abstract setObject, which is what throws.
    EXPECT_THROW(abstract->setBool(true, "k"), std::logic_error);
    EXPECT_THROW(abstract->objectForKey("k"), std::logic_error);
    EXPECT_FALSE(abstract->synchronize());

    std::string path = (bundle.settingsFolder().parent_path() / "store.plist").string();
    {
        // The inner scope destroys this store before the file is opened again, so what the second
        // store returns can have come only from the file.
        auto store = make<SKSettingsStoreFile>(path);
        EXPECT_EQ(store->objectForKey("missing"), Value());
        EXPECT_FALSE(store->boolForKey("missing"));
        store->setBool(true, "flag");
        store->setInteger(7, "count");
        // 0.5 is exact in binary, so the check after rereading is not blurred by rounding when the
        // number is written as text.
        store->setFloat(0.5f, "level");
        // The text contains characters that XML reserves, so it survives only if the writer
        // escapes them.
        store->setObject(Value("a < b & c"), "text");
        EXPECT_TRUE(store->synchronize());
    }
    auto reread = make<SKSettingsStoreFile>(path);
    EXPECT_TRUE(reread->boolForKey("flag"));
    EXPECT_EQ(reread->integerForKey("count"), 7);
    EXPECT_FLOAT_EQ(reread->floatForKey("level"), 0.5f);
    EXPECT_EQ(reread->objectForKey("text"), Value("a < b & c"));

    // These defaults have a file of their own in the test's folder, which keeps the test away from
    // the standard user defaults.
    auto defaults = make<UserDefaults>((bundle.settingsFolder().parent_path() / "defaults.json").string());
    auto userDefaults = make<SKSettingsStoreUserDefaults>(defaults);
    userDefaults->setObject(Value("YES"), "ZD_X");
    // The value is looked up in the defaults object before synchronize is called, so a store that
    // held it back until then would fail here.
    EXPECT_EQ(defaults->objectForKey("ZD_X"), Value("YES")) << "written straight through";
    EXPECT_TRUE(userDefaults->synchronize());
}

// Whatever date a store holds, its file reads back with every value in it;
// a date past what the file can hold keeps the nearest one it can.
TEST_F(SettingsReaderTest, AFileStoreReadsBackTheDatesItWrote) {
    // A year below 1000 needs its leading zero: the reader takes four digits, so this has to be
    // written as 0999.
    const double year999 = -30641760000; // 0999-01-01T00:00:00Z
    // readBack is what the file should return. It differs from seconds where a fraction is cut
    // off, where the date lies outside the years 0 to 9999, and for NaN, which becomes 0. Both
    // ends of the range are tested together with the second just beyond.
    struct Case {
        double seconds, readBack;
    } cases[] = {
        {0, 0},
        {1268024767.75, 1268024767},      // 2010-03-08T05:06:07Z, whole seconds kept
        {year999, year999},
        {year999 + 86399, year999 + 86399},
        {-62135596800, -62135596800},     // 0001-01-01
        {-62167219200, -62167219200},     // 0000-01-01, the earliest a file holds
        {-62167219201, -62167219200},     // the year -1
        {-1e300, -62167219200},
        {253402300799, 253402300799},     // 9999-12-31T23:59:59Z, the latest
        {253402300800, 253402300799},     // the year 10000
        {1e300, 253402300799},
        {std::nan(""), 0},
    };
    // The cases share one file, so each store starts with the values of the case before and
    // replaces both.
    const std::string path = (bundle.settingsFolder().parent_path() / "dates.plist").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        {
            auto store = make<SKSettingsStoreFile>(path);
            store->setObject(Value(Date{c.seconds}), "when");
            store->setObject(Value("kept"), "text");
            // Fatal on purpose: had saving failed, the file would still hold the previous case's
            // date and the comparisons below would mislead.
            ASSERT_TRUE(store->synchronize());
        }
        auto reread = make<SKSettingsStoreFile>(path);
        EXPECT_EQ(reread->objectForKey("when"), Value(Date{c.readBack}));
        // If the date made the file unreadable, the new store would start empty and this text
        // would be lost along with it.
        EXPECT_EQ(reread->objectForKey("text"), Value("kept"));
    }
}

// A file the reader refuses is renamed beside it, whole, before the store
// saves anew; a missing file is no fault and leaves nothing beside it.
TEST_F(SettingsReaderTest, AFileStoreSetsAnUnreadableFileAside) {
    // A subfolder of its own, so that a listing of it shows just the store's file and whatever the
    // store puts beside it.
    const std::filesystem::path folder = bundle.settingsFolder().parent_path() / "kept";
    std::filesystem::create_directories(folder);
    auto asideFiles = [&] {
        std::vector<std::string> names;
        // Everything except "store.plist" is listed, whatever its name, so a leftover temporary
        // file would be noticed as well.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "store.plist") names.push_back(entry.path().filename().string());
        return names;
    };
    const std::string path = (folder / "store.plist").string();
    {
        auto fresh = make<SKSettingsStoreFile>(path);
        EXPECT_EQ(fresh->objectForKey("text"), Value());
        EXPECT_TRUE(asideFiles().empty());
    }
    // The first text is refused for its three-digit year, and the sound "text" entry in it is not
    // salvaged. The second is a valid property list, but its top level is an array where the store
    // needs a dictionary.
    const std::string refused[] = {
        "<plist version=\"1.0\"><dict><key>text</key><string>lost?</string>"
        "<key>when</key><date>999-01-01T00:00:00Z</date></dict></plist>",
        "<plist version=\"1.0\"><array><string>not a dictionary</string></array></plist>",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(FileManager::writeAtomically(path, text));
        auto store = make<SKSettingsStoreFile>(path);
        // Null here shows that nothing was taken over from the refused file, not even the entry
        // under this very key.
        EXPECT_EQ(store->objectForKey("text"), Value());
        std::vector<std::string> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // Only the beginning of the name is compared, because the rest depends on the time.
        EXPECT_TRUE(aside[0].starts_with("store.plist.damaged-")) << aside[0];
        store->setObject(Value("new"), "text");
        EXPECT_TRUE(store->synchronize());
        // The file set aside is read after synchronize, so this also shows that saving anew left
        // it untouched, byte for byte.
        std::optional<Data> kept = FileManager::contentsOfFile((folder / aside[0]).string());
        ASSERT_TRUE(kept);
        EXPECT_EQ(std::string(kept->begin(), kept->end()), text);
        // One more store is created on the path to prove that the new file is accepted and holds
        // the new value.
        EXPECT_EQ(make<SKSettingsStoreFile>(path)->objectForKey("text"), Value("new"));
        // Removed so that the next case again finds exactly one file set aside.
        std::filesystem::remove(folder / aside[0]);
    }
}

} // namespace
} // namespace zd::test
