/*
 * Exercises the settings store against a real file in a temporary folder. Values go in through the
 * setters, synchronize() writes them, and a second store on the same path reads them back, so the
 * checks cover the form on disk as well as memory. Opening a store also tidies the folder: the
 * leftover of an unfinished save is removed, and content that cannot be read is moved aside under
 * a new name, which frees the path for the next save. The last test drives the JSON reader and
 * writer directly, without a file.
 */
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/detail/DefaultsJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace zd;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = FileManager::uniqueTemporaryPath("zd-defaults");
        ASSERT_TRUE(FileManager::createDirectory(folder, true));
        file = Paths::join(folder, UserDefaults::FileName);
    }
    void TearDown() override { FileManager::removeItem(folder); }

    void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    std::string file;
};

} // namespace

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesASaveExactly) {
    // A dictionary whose single key is $data has the shape of a tag in the file, so the writer
    // must mark it apart or it would not come back as a dictionary.
    Dictionary nested{{"$data", "a real key that looks like a tag"}};
    Dictionary record{{"id", 12}, {"favs", "-1"}, {"iconData", Value(Data{0, 1, 2, 254, 255})}};
    const Dictionary values{
        {"ZD_POSTS_PER_PAGE", 20},
        {"price", Value::decimal("3.10")},
        {"big", Value::decimal("123456789012345678901234567890")},
        {"ZD_SHOW_AVATARS", true},
        {"ZD_SIGNATURE", "Sent from my Linux using Zendrel \"quoted\"\n\ttab \xC3\xA9\xF0\x9F\x98\x80"},
        {"when", Value(Date{1700000000.25})},
        {"ZD_FAVORITES", Array{Value(record), Value(nested), Value(), Value(Dictionary{})}},
        {"empty", Array{}},
    };
    {
        auto defaults = make<UserDefaults>(file);
        for (const auto& [key, value] : values) defaults->setObject(value, key);
        ASSERT_TRUE(defaults->synchronize());
    }
    struct stat info{};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type, which stat returns in the same
    // field.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto reread = make<UserDefaults>(file);
    EXPECT_EQ(reread->dictionaryRepresentation(), values);
    // Compared as text, because a detour through a double would lose the trailing zero.
    EXPECT_EQ(reread->objectForKey("price").stringValue(), "3.10");
    EXPECT_EQ(reread->stringForKey("big"), "123456789012345678901234567890");
    EXPECT_EQ(reread->arrayForKey("ZD_FAVORITES").at(1), Value(nested));
    EXPECT_EQ(reread->dataForKey("ZD_FAVORITES"), Data{}) << "wrong kind reads as empty";
    EXPECT_EQ(reread->stringForKey("ZD_POSTS_PER_PAGE"), "20");
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilSetAndAreNeverSaved) {
    auto defaults = make<UserDefaults>(file);
    defaults->registerDefaults(Dictionary{{"ZD_POSTS_PER_PAGE", 20}, {"ZD_SHOW_AVATARS", true}});
    EXPECT_EQ(defaults->integerForKey("ZD_POSTS_PER_PAGE"), 20);
    defaults->setInteger(50, "ZD_POSTS_PER_PAGE");
    EXPECT_EQ(defaults->integerForKey("ZD_POSTS_PER_PAGE"), 50);
    // Removing the stored 50 uncovers the registered 20 again; the key does not become empty.
    defaults->removeObjectForKey("ZD_POSTS_PER_PAGE");
    EXPECT_EQ(defaults->integerForKey("ZD_POSTS_PER_PAGE"), 20);
    defaults->setBool(false, "ZD_SHOW_AVATARS");
    ASSERT_TRUE(defaults->synchronize());

    auto reread = make<UserDefaults>(file);
    // This store registers nothing, so null shows that the registered 20 never reached the file.
    // The false below was set explicitly and therefore was saved.
    EXPECT_TRUE(reread->objectForKey("ZD_POSTS_PER_PAGE").isNull());
    EXPECT_EQ(reread->objectForKey("ZD_SHOW_AVATARS"), Value(false));
}

TEST_F(UserDefaultsTest, CrashBetweenWriteAndRenameLosesNothing) {
    {
        auto defaults = make<UserDefaults>(file);
        defaults->setString("kept", "ZD_COOKIES");
        ASSERT_TRUE(defaults->synchronize());
    }
    // What a crash leaves: the old file whole, a half-written temporary beside it.
    std::string leftover = file + std::string(FileManager::TemporarySuffix) + "Ab12Cd";
    writeFile(leftover, "{\"ZD_COOKIES\": \"newer but cut sh");

    // No save follows, so opening and reading the store is enough to remove the leftover. Its
    // newer text is dropped, and the last completed save counts.
    auto reread = make<UserDefaults>(file);
    EXPECT_EQ(reread->stringForKey("ZD_COOKIES"), "kept");
    EXPECT_FALSE(FileManager::fileExists(leftover));
    EXPECT_EQ(*FileManager::contentsOfDirectory(folder), std::vector<std::string>{UserDefaults::FileName});
}

TEST_F(UserDefaultsTest, UnreadableFileIsSetAsideNotOverwritten) {
    // Something that cannot be read as a file stands at the path; saving
    // must not replace it without keeping it.
    ASSERT_TRUE(FileManager::createDirectory(file, true, nullptr));
    // Shows later that the folder was moved whole, not emptied or made anew.
    writeFile(Paths::join(file, "inside"), "keep me");
    auto defaults = make<UserDefaults>(file);
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    defaults->setString("fresh", "k");
    // A rename cannot put a file over a directory, so the folder must be out of the way before
    // this save can succeed.
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(make<UserDefaults>(file)->stringForKey("k"), "fresh");
    std::string aside;
    const std::vector<std::string> names = *FileManager::contentsOfDirectory(folder);
    for (const std::string& name : names)
        if (name.starts_with("defaults.json.unreadable-")) aside = Paths::join(folder, name);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(readFile(Paths::join(aside, "inside")), "keep me");
}

TEST_F(UserDefaultsTest, DamagedFileIsSetAsideAndDefaultsStartEmpty) {
    // Four kinds of damage: text cut short, valid JSON whose top level is not an object, a $data
    // tag with content the reader rejects, and bytes that are not UTF-8.
    for (const std::string damaged : {"{\"ZD_COOKIES\": \"abc\",", "[1, 2]", "{\"a\": {\"$data\": \"%%%\"}}", "\xFF\xFE"}) {
        SCOPED_TRACE(damaged);
        writeFile(file, damaged);
        auto defaults = make<UserDefaults>(file);
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
        // The move happens on reading, before anything is saved, so a later save cannot overwrite
        // the damaged text.
        EXPECT_FALSE(FileManager::fileExists(file));
        auto names = *FileManager::contentsOfDirectory(folder);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names[0].starts_with("defaults.json.damaged-"));
        EXPECT_EQ(readFile(Paths::join(folder, names[0])), damaged) << "the damaged text is kept for inspection";

        defaults->setString("fresh", "k");
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_EQ(make<UserDefaults>(file)->stringForKey("k"), "fresh");
        // Both files go, because the next round expects exactly one name in the folder.
        FileManager::removeItem(Paths::join(folder, names[0]));
        FileManager::removeItem(file);
    }
}

TEST_F(UserDefaultsTest, AValueTooDeepForTheFileIsRefusedAndCostsNothingElse) {
    // Saved, such a value made the whole file unreadable at the next start.
    auto nest = [](int levels, Value inner) {
        // Each round wraps the value in one more array: nest(2, 1) gives [[1]].
        for (int i = 0; i < levels; ++i) inner = Value(Array{std::move(inner)});
        return inner;
    };
    {
        auto defaults = make<UserDefaults>(file);
        defaults->setString("kept", "ZD_COOKIES");
        defaults->setObject(nest(1000, Value(1)), "tooDeep");
        defaults->setObject(nest(200, Value(Data{1, 2})), "deepButFine");
        // The limit lies between these two: 255 arrays around a number are kept and 256 are
        // refused. The dictionary that holds all settings adds one more level in the file.
        defaults->setObject(nest(255, Value(1)), "deepest");
        defaults->setObject(nest(256, Value(1)), "oneTooDeep");
        // The refusal comes at setObject, so the key reads as null at once and the save below
        // still succeeds for the other values.
        EXPECT_TRUE(defaults->objectForKey("tooDeep").isNull());
        EXPECT_TRUE(defaults->objectForKey("oneTooDeep").isNull());
        ASSERT_TRUE(defaults->synchronize());
    }
    auto reread = make<UserDefaults>(file);
    EXPECT_EQ(reread->stringForKey("ZD_COOKIES"), "kept");
    EXPECT_EQ(reread->objectForKey("deepButFine"), nest(200, Value(Data{1, 2})));
    EXPECT_EQ(reread->objectForKey("deepest"), nest(255, Value(1)));
    EXPECT_EQ(*FileManager::contentsOfDirectory(folder), std::vector<std::string>{UserDefaults::FileName});
}

TEST_F(UserDefaultsTest, ChangesPostTheChangeNotification) {
    auto defaults = make<UserDefaults>(file);
    int changes = 0;
    ObservationToken token = NotificationCenter::defaultCenter().observe(
        UserDefaults::DidChangeNotification, [&](const Notification&) { ++changes; }, defaults);
    defaults->setInteger(1, "a");
    defaults->removeObjectForKey("a");
    defaults->removeObjectForKey("a"); // nothing to remove: no change
    // One for the set and one for the first removal. The count is read right away, so the
    // notifications must arrive before the setter returns.
    EXPECT_EQ(changes, 2);
}

TEST(DefaultsJson, RefusesMalformedTextAndReadsEscapes) {
    std::string error;
    // The object is complete, but the reader must also refuse anything left after it.
    EXPECT_FALSE(detail::readDefaultsJson("{\"a\": 1} x", &error));
    EXPECT_FALSE(error.empty());
    // A high surrogate without its low half stands for no character.
    EXPECT_FALSE(detail::readDefaultsJson("\"\\ud800\""));
    EXPECT_FALSE(detail::readDefaultsJson("01"));
    // The brackets match, so depth alone is the reason for the refusal.
    EXPECT_FALSE(detail::readDefaultsJson(std::string(1000, '[') + std::string(1000, ']')));
    // The two surrogates join into one character, U+1F600, which is the four bytes F0 9F 98 80 in
    // UTF-8; 00e9 becomes C3 A9.
    EXPECT_EQ(*detail::readDefaultsJson("\"\\u00e9\\ud83d\\ude00\\n\""), Value("\xC3\xA9\xF0\x9F\x98\x80\n"));
    EXPECT_EQ(*detail::readDefaultsJson("-0.50e+2"), Value::decimal("-0.50e+2"));
    // Tag-like keys among others stay keys; their values are read as usual.
    Value mixed(Dictionary{{"$dict", Value(Dictionary{{"$date", 5}})}, {"b", Value(Data{1})}});
    EXPECT_EQ(*detail::readDefaultsJson(detail::writeDefaultsJson(mixed)), mixed);
    Value wrapped(Dictionary{{"$dict", Value(Dictionary{{"$data", "x"}})}});
    // Both levels hold a single tag-like key. If either were taken for a tag on reading, the
    // result would no longer equal the original.
    EXPECT_EQ(*detail::readDefaultsJson(detail::writeDefaultsJson(wrapped)), wrapped);
    // Twenty nines exceed even the largest unsigned 64-bit integer, 18446744073709551615.
    Value huge = *detail::readDefaultsJson("99999999999999999999");
    ASSERT_TRUE(huge.isDecimal()) << "too big for an integer, so kept as its text";
    EXPECT_EQ(huge.decimalIf()->text, "99999999999999999999");
}
