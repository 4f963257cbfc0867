// Keychain with no Secret Service on the session bus: items live in memory,
// the person is told once, and nothing is written to disk.
#include "platform/security/Keychain.h"
#include "platform/security/tests/KeychainContract.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zd {
namespace {

namespace fs = std::filesystem;

// Points the process environment at an empty scratch directory with no bus socket in it, so a
// Keychain built afterwards has to keep its items in memory. Each test therefore creates its own
// Keychain in its body: a fixture member would be constructed before SetUp runs. The variables
// stay changed after TearDown, which removes only the directory.
class KeychainWithoutService : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("zd-keychain-fallback-" + std::to_string(::getpid()));
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", (home / "no-bus").c_str(), 1);
        ::unsetenv("DISPLAY");
    }
    void TearDown() override { fs::remove_all(home); }

    fs::path home;
};

TEST_F(KeychainWithoutService, FallsBackToMemoryAndSaysSoOnce) {
    Keychain keychain;
    EXPECT_FALSE(keychain.isPersistent());
    EXPECT_EQ(keychain.storageName(), "memory");
    // The first call uses up the notice, so the second returns false.
    EXPECT_TRUE(keychain.takeVolatileNotice());
    EXPECT_FALSE(keychain.takeVolatileNotice());

    testing::expectKeychainContract(keychain, "org.zendrel.test");
    // SetUp creates nothing inside home, so any entry here was written during the test.
    EXPECT_TRUE(fs::is_empty(home)) << "a secret must never reach a file";
}

TEST_F(KeychainWithoutService, ChosenMemoryStorageRaisesNoNotice) {
    Keychain keychain(Keychain::Storage::Memory);
    EXPECT_FALSE(keychain.isPersistent());
    EXPECT_FALSE(keychain.takeVolatileNotice());
    testing::expectKeychainContract(keychain, "org.zendrel.test");
}

} // namespace
} // namespace zd
