// KeychainUtils and the credential items against a real gnome-keyring
// daemon (started by platform/security/tests/with-keyring.sh).
#include "core/state/KeychainCredentials.h"
#include "core/state/KeychainUtils.h"
#include "platform/security/Keychain.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zd {
namespace {

// Nothing empties the keyring between tests. They use different accounts or delete what they
// stored, and a new test has to do the same.
constexpr std::string_view kService = "org.zendrel.tests";

class KeychainItems : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no item is written
        // unless the keyring daemon is there and answering.
        ASSERT_NE(std::getenv("ZD_KEYRING_DAEMON"), nullptr) << "run through with-keyring.sh (CTest does)";
        ASSERT_TRUE(Keychain::shared().isPersistent()) << "the keyring daemon did not answer";
    }
};

TEST_F(KeychainItems, StoreGetAndDelete) {
    // Starting with an old error shows that a call without a failure resets the out-parameter, so
    // callers can reuse one variable for several calls.
    std::optional<Error> error = Error("stale", 1);
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-5", kService, &error), std::nullopt);
    EXPECT_FALSE(error) << "an absent item is no error";

    KeychainUtils::storeUsername("u-5", "alice", kService, true, &error);
    EXPECT_FALSE(error);
    KeychainUtils::storeUsername("u-5", "alice", kService, true, &error);
    EXPECT_FALSE(error) << "storing the same password again is no error";
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-5", kService, &error), "alice");

    // With updateExisting false an existing item is left alone and no error is reported, so a
    // caller learns that its password was not stored only by reading it back.
    KeychainUtils::storeUsername("u-5", "bob", kService, false, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-5", kService, &error), "alice")
        << "without updateExisting the old password stays";
    KeychainUtils::storeUsername("u-5", "bob", kService, true, &error);
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-5", kService, &error), "bob");

    KeychainUtils::deleteItemForUsername("u-5", kService, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-5", kService, &error), std::nullopt);

    // Reading and deleting differ here: reading an absent item gives nullopt without an error,
    // while deleting one is reported as an error.
    KeychainUtils::deleteItemForUsername("u-5", kService, &error);
    ASSERT_TRUE(error) << "deleting an absent item reports it";
    EXPECT_EQ(error->domain(), KeychainUtils::ErrorDomain);
    EXPECT_EQ(error->code(), -25300);
}

TEST_F(KeychainItems, MissingArgumentsWriteNothing) {
    std::optional<Error> error;
    KeychainUtils::storeUsername("p-5", "", kService, true, &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KeychainUtils::MissingArgument);
    // Asks the keychain directly, below KeychainUtils, that the refused call left no item at all,
    // not even one with an empty password.
    EXPECT_EQ(Keychain::shared().find(kService, "p-5", nullptr), KeychainStatus::ItemNotFound);

    KeychainUtils::storeUsername("", "secret", kService, true, &error);
    EXPECT_EQ(error->code(), KeychainUtils::MissingArgument);
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("p-5", "", &error), std::nullopt);
    EXPECT_EQ(error->code(), KeychainUtils::MissingArgument);
    KeychainUtils::deleteItemForUsername("", kService, &error);
    EXPECT_EQ(error->code(), KeychainUtils::MissingArgument);

    // The error out-parameter may be left out.
    KeychainUtils::storeUsername("p-5", "", kService, true, nullptr);
}

TEST_F(KeychainItems, ForumCredentialsAndPushAccount) {
    KeychainCredentials credentials{std::string(kService)};
    EXPECT_EQ(KeychainCredentials::forumUserAccount("12"), "u-12");
    EXPECT_EQ(KeychainCredentials::forumPasswordAccount("12"), "p-12");

    EXPECT_FALSE(credentials.forumCredentials("12").isComplete());
    std::optional<Error> error;
    // The space and the two-byte UTF-8 letter check that the password comes back byte for byte.
    credentials.storeForumCredentials("12", {"alice", "pa55 w\xC3\xB6rd"}, &error);
    EXPECT_FALSE(error);
    Credentials stored = credentials.forumCredentials("12", &error);
    EXPECT_EQ(stored.username, "alice");
    EXPECT_EQ(stored.password, "pa55 w\xC3\xB6rd");
    // The user name is itself stored as the secret of the "u-" account, and the password as that
    // of the "p-" account, so one login is two items.
    EXPECT_EQ(KeychainUtils::getPasswordForUsername("u-12", kService, nullptr), "alice");
    EXPECT_FALSE(credentials.forumCredentials("13").isComplete()) << "forums keep their own items";

    credentials.clearForumCredentials("12");
    EXPECT_FALSE(credentials.forumCredentials("12").isComplete());
    credentials.clearForumCredentials("12");

    // The push account counts only with both parts.
    EXPECT_EQ(credentials.pushAccount(), std::nullopt);
    // Written through KeychainUtils to make just the user half of the account. That half alone
    // must read as no account, and storePushAccount then has to cope with an item that already
    // exists.
    KeychainUtils::storeUsername("u-zd", "pushuser", kService, true, nullptr);
    EXPECT_EQ(credentials.pushAccount(), std::nullopt);
    credentials.storePushAccount({"pushuser", "pushpass"});
    auto push = credentials.pushAccount();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->username, "pushuser");
    EXPECT_EQ(push->password, "pushpass");
    credentials.clearPushAccount();
    EXPECT_EQ(credentials.pushAccount(), std::nullopt);
}

// A forum's login left in another of the person's keyrings, which the next
// run finds locked and nobody unlocks (no display shows the keyring's prompt
// here): storing, reading and clearing it fail, and each failure names that
// keyring by the name the keyring shows, as the default one is unlocked.
TEST(KeychainItemsInAnotherKeyring, EveryFailureNamesTheLockedKeyring) {
    ASSERT_NE(std::getenv("ZD_KEYRING_DAEMON"), nullptr) << "run through with-keyring.sh (CTest does)";
    // A fatal assertion inside a helper returns from the helper alone. The wrapper ends this test
    // as well, so it does not go on without the locked keyring.
    ASSERT_NO_FATAL_FAILURE(
        testing::makeLockedCollection("Old Logins", std::string(kService), {{"u-12", "before"}, {"p-12", "before"}}));
    testing::RestartedDaemon daemon;
    // The keyring has to be made before this point, since it is the restart that leaves it locked.
    ASSERT_NO_FATAL_FAILURE(daemon.restart());

    KeychainCredentials credentials{std::string(kService)};
    std::optional<Error> stored, read;
    // Both items already exist in the locked keyring. Storing must fail there rather than report
    // success, which is why an error is expected here too.
    credentials.storeForumCredentials("12", {"alice", "secret"}, &stored);
    credentials.forumCredentials("12", &read);
    // Clearing hands its error back as the result, unlike the two calls above, which fill an
    // out-parameter.
    std::optional<Error> cleared = credentials.clearForumCredentials("12");
    // The list holds pointers, so *error is the optional and **error the Error inside it. The
    // ASSERT_TRUE has to come first, because the lines after it look inside the optional.
    for (const std::optional<Error>* error : {&stored, &read, &cleared}) {
        ASSERT_TRUE(*error);
        EXPECT_EQ((*error)->code(), static_cast<std::int64_t>(KeychainStatus::InteractionNotAllowed));
        EXPECT_EQ(KeychainUtils::lockedKeyringOf(**error), "Old Logins");
    }

    // The default keyring's own failures name none.
    std::optional<Error> absent;
    // Forum 13 has no item in either keyring, so this failure is about an absent item and not a
    // locked one, and the keyring name stays empty.
    KeychainUtils::deleteItemForUsername("u-13", kService, &absent);
    ASSERT_TRUE(absent);
    EXPECT_EQ(KeychainUtils::lockedKeyringOf(*absent), "");
}

} // namespace
} // namespace zd
