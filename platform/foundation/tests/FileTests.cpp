/*
 * Checks the file operations, the choice of directories from the environment, and the crypto and
 * random helpers. The file tests work inside a fresh temporary directory that the fixture makes
 * and removes, so they share no files. Failed operations return false or an empty optional and,
 * where an Error is passed, report the system's errno code in it. The path test changes
 * environment variables of the whole process, and its steps depend on their order.
 */
#include "platform/foundation/Crypto.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zd;

namespace {

// Gives each test a directory of its own under a unique name. A failed assertion in SetUp keeps
// the test body from running without that directory.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = FileManager::uniqueTemporaryPath("zd-files");
        ASSERT_TRUE(FileManager::createDirectory(root, true));
    }
    void TearDown() override { FileManager::removeItem(root); }
    std::string at(std::string_view relative) const { return Paths::join(root, relative); }
    std::string root;
};

std::string text(const std::optional<Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; }

} // namespace

TEST_F(FileTest, CopyMoveAndRemoveNeverReplaceSilently) {
    ASSERT_TRUE(FileManager::createDirectory(at("a/b/c"), true));
    ASSERT_TRUE(FileManager::writeAtomically(at("a/b/c/post.txt"), "hello"));
    ASSERT_TRUE(FileManager::writeAtomically(at("a/top.txt"), "top!"));

    // Copies the whole tree, down to the file three folders deep.
    ASSERT_TRUE(FileManager::copyItem(at("a"), at("copy")));
    EXPECT_EQ(text(FileManager::contentsOfFile(at("copy/b/c/post.txt"))), "hello");
    Error error("", 0);
    // The target already exists from the tree copy, so the call has to fail with EEXIST.
    EXPECT_FALSE(FileManager::copyItem(at("a/top.txt"), at("copy/top.txt"), &error));
    EXPECT_EQ(error.code(), EEXIST);
    EXPECT_NE(error.localizedDescription().find("copy/top.txt"), std::string::npos) << "names the path";

    ASSERT_TRUE(FileManager::moveItem(at("copy"), at("moved")));
    EXPECT_FALSE(FileManager::fileExists(at("copy")));
    EXPECT_FALSE(FileManager::moveItem(at("a/top.txt"), at("moved/top.txt")));
    EXPECT_EQ(text(FileManager::contentsOfFile(at("moved/top.txt"))), "top!");

    // The refused move must leave its source in place, so top.txt is still listed. Only direct
    // children appear, by name, in the order compared here.
    EXPECT_EQ(*FileManager::contentsOfDirectory(at("a")), (std::vector<std::string>{"b", "top.txt"}));
    EXPECT_EQ(*FileManager::fileSize(at("a/top.txt")), 4u);
    // Sums file contents at every depth: 5 bytes of "hello" and 4 of "top!", with nothing added
    // for the folders.
    EXPECT_EQ(*FileManager::directorySize(at("a")), 9u);

    ASSERT_TRUE(FileManager::removeItem(at("a")));
    EXPECT_FALSE(FileManager::fileExists(at("a")));
    // The error still holds EEXIST from the refused copy, so this also shows that a new failure
    // overwrites it.
    EXPECT_FALSE(FileManager::removeItem(at("a"), &error));
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_FALSE(FileManager::contentsOfDirectory(at("nowhere")));
    EXPECT_FALSE(FileManager::contentsOfFile(at("nowhere")));
}

TEST_F(FileTest, AtomicWriteReplacesWholeAndSetsMode) {
    ASSERT_TRUE(FileManager::writeAtomically(at("f"), "first", 0600));
    ASSERT_TRUE(FileManager::writeAtomically(at("f"), "second", 0600));
    EXPECT_EQ(text(FileManager::contentsOfFile(at("f"))), "second");
    EXPECT_EQ(*FileManager::contentsOfDirectory(root), std::vector<std::string>{"f"}) << "no temporary left";
    Error error("", 0);
    // A missing parent folder is not created on the way; the write fails.
    EXPECT_FALSE(FileManager::writeAtomically(at("missing/f"), "x", 0600, &error));
    EXPECT_EQ(error.code(), ENOENT);

    ASSERT_TRUE(FileManager::setModificationDate(at("f"), Date{1234567890.5}));
    // Compared with a tolerance, because a file system may store times more coarsely than a double
    // holds them.
    EXPECT_NEAR(FileManager::modificationDate(at("f"))->seconds, 1234567890.5, 1e-3);
}

// Variables are added from the weakest to the strongest and the weaker ones stay set, so each new
// result proves precedence: HOME, then XDG_DATA_HOME, then ZENDREL_HOME, then
// ZENDREL_DOCUMENTS_DIR.
TEST(Paths, FollowOverridesThenXdgThenHome) {
    setenv("HOME", "/home/tester", 1);
    unsetenv("ZENDREL_HOME");
    unsetenv("ZENDREL_DOCUMENTS_DIR");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Paths::documentsDirectory(), "/home/tester/.local/share/zendrel");
    // A relative XDG path is passed over, and the answer falls back to the one under HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Paths::documentsDirectory(), "/home/tester/.local/share/zendrel");
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Paths::documentsDirectory(), "/xdg/data/zendrel");
    setenv("ZENDREL_HOME", "/tmp/zhome", 1);
    EXPECT_EQ(Paths::documentsDirectory(), "/tmp/zhome/documents");
    setenv("ZENDREL_DOCUMENTS_DIR", "/tmp/docs", 1);
    EXPECT_EQ(Paths::documentsDirectory(), "/tmp/docs");
    // Cleared so that XDG_CONFIG_HOME is what decides the configuration directory.
    unsetenv("ZENDREL_HOME");
    unsetenv("ZENDREL_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(Paths::configDirectory(), "/xdg/config/zendrel");

    // Joining leaves exactly one slash between the parts, even when both bring their own.
    EXPECT_EQ(Paths::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(Paths::lastComponent("/a/b.sqlite/"), "b.sqlite");
    EXPECT_EQ(Paths::deletingLastComponent("/a"), "/");
    EXPECT_EQ(Paths::extension("/x/Zendrel.db"), "db");
    // A leading dot belongs to the name and does not start an extension.
    EXPECT_EQ(Paths::extension("/x/.hidden"), "");
}

TEST(Crypto, Md5AesAndRandomMatchTheirStandards) {
    // Passing true asks for upper-case digits; the default is lower case.
    EXPECT_EQ(Crypto::md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");

    // The first block of the CBC example of NIST SP 800-38A.
    Crypto::Key128 key{0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    Crypto::Key128 iv{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Data plain{0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96, 0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    auto cipher = Crypto::aes128CbcEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 32u) << "a whole block of padding follows a full block";
    // Only the first 16 bytes are compared, since the second block encrypts the padding and is not
    // part of the published example.
    EXPECT_EQ(Crypto::hex(cipher->data(), 16), "7649abac8119b246cee98e9b12e9197d");
    // Decrypting strips the padding again, so 32 bytes come back as the original 16.
    EXPECT_EQ(*Crypto::aes128CbcDecrypt(key, iv, *cipher), plain);
    // 20 bytes are one whole block and 4 bytes of the next.
    Data damaged(cipher->begin(), cipher->begin() + 20);
    EXPECT_FALSE(Crypto::aes128CbcDecrypt(key, iv, damaged)) << "not a whole number of blocks";

    Data a = Random::bytes(32), b = Random::bytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    // The argument counts bytes, and each byte is written as two digits, so 8 gives 16.
    EXPECT_EQ(Random::hexString(8).size(), 16u);
    EXPECT_NE(FileManager::uniqueTemporaryPath(), FileManager::uniqueTemporaryPath());

    std::optional<std::string> first = FileManager::createTemporaryFile("zd-temp");
    std::optional<std::string> second = FileManager::createTemporaryFile("zd-temp");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(FileManager::fileSize(*first), 0u) << "created empty, so nobody else can claim the name";
    FileManager::removeItem(*first);
    FileManager::removeItem(*second);
}
