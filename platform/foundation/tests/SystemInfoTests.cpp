/*
 * Checks what the program learns from its surroundings: its resource folder, the machine and the
 * language settings. The bundle test builds a small folder tree and points an environment variable
 * at it, while the device test reads the real machine. The locale test changes variables between
 * calls, so each lookup has to see the environment as it is at that moment.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zd;

TEST(Bundle, NamesTheApplicationAndFindsResourcesInsideItsFolderOnly) {
    std::string folder = FileManager::uniqueTemporaryPath("zd-bundle");
    ASSERT_TRUE(FileManager::createDirectory(Paths::join(folder, "share/zendrel/Smilies.bundle"), true));
    ASSERT_TRUE(FileManager::writeAtomically(Paths::join(folder, "share/zendrel/Smilies.bundle/smile.png"), "png"));
    ASSERT_TRUE(FileManager::writeAtomically(Paths::join(folder, "secret.txt"), "no"));
    setenv("ZENDREL_BUNDLE_DIR", Paths::join(folder, "share/zendrel").c_str(), 1);

    const Bundle& bundle = Bundle::main();
    EXPECT_EQ(bundle.displayName(), "Zendrel");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleName"), Value("Zendrel"));
    EXPECT_FALSE(bundle.shortVersion().empty());
    EXPECT_FALSE(bundle.identifier().empty());
    EXPECT_EQ(bundle.pathForResource("smile", "png", "Smilies.bundle"),
              Paths::join(folder, "share/zendrel/Smilies.bundle/smile.png"));
    EXPECT_EQ(bundle.pathForResource("missing", "png", "Smilies.bundle"), "");
    // secret.txt does exist two levels above the bundle folder, so the empty answer means the path
    // was refused, not that the file is missing.
    EXPECT_EQ(bundle.pathForResource("../../secret", "txt"), "");
    EXPECT_EQ(bundle.pathForResource("secret", "txt", "../.."), "");
    // Neither may the name and its type together.
    EXPECT_EQ(bundle.pathForResource("Smilies.bundle/.", "/../../secret.txt"), "");
    FileManager::removeItem(folder);
}

TEST(Device, DescribesTheMachine) {
    const Device& device = Device::current();
    EXPECT_EQ(device.systemName(), "Linux");
    EXPECT_FALSE(device.systemVersion().empty());
    EXPECT_FALSE(device.machine().empty());
    EXPECT_FALSE(device.model().empty());
}

TEST(Locale, ComesFromTheEnvironment) {
    // These outrank LANG and may be set on the machine running the test.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Locale::currentIdentifier(), "de_DE");
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"de-DE"});
    setenv("LANGUAGE", "fr_CA:en", 1);
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr-CA", "en"}));
    // LC_ALL outranks LANG, and C names no language, so the identifier falls back to en_US instead
    // of de_DE.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Locale::currentIdentifier(), "en_US");
    EXPECT_EQ(localizedString("Connection Error"), "Connection Error");
}
