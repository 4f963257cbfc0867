// Keychain against a real gnome-keyring daemon, started by with-keyring.sh
// on a private session bus. Run outside that wrapper these tests fail: they
// must never pass on the in-memory fallback.
#include "platform/security/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/tests/KeychainContract.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

namespace zd {
namespace {

class KeychainDaemon : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("ZD_KEYRING_DAEMON"), nullptr)
            << "run through platform/security/tests/with-keyring.sh (CTest does)";
        ASSERT_EQ(keychain.storageName(), "Secret Service") << "the keyring daemon did not answer";
    }

    Keychain keychain;
};

TEST_F(KeychainDaemon, LoginCollectionIsTheUnlockedDefault) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr) << (error ? error->message : "no default collection");
    EXPECT_STREQ(g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection)), "/org/freedesktop/secrets/collection/login");
    EXPECT_FALSE(secret_collection_get_locked(collection));
    g_object_unref(collection);
    g_object_unref(service);

    EXPECT_TRUE(keychain.isPersistent());
    EXPECT_FALSE(keychain.takeVolatileNotice());
}

TEST_F(KeychainDaemon, BehavesAsAKeychain) { testing::expectKeychainContract(keychain, "org.zendrel.test"); }

// The item lands in the daemon's login collection, where another program
// (or the next run) finds it: read it back without this class.
TEST_F(KeychainDaemon, ItemsAreStoredInTheDaemon) {
    ASSERT_EQ(keychain.add({"org.zendrel.test", "p-12", "org.zendrel.test", "s3cret"}), KeychainStatus::Success);

    const SecretSchema schema = {"org.zendrel.GenericPassword",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&schema, nullptr, &error, "service", "org.zendrel.test", "account",
                                                "p-12", nullptr);
    ASSERT_NE(secret, nullptr) << (error ? error->message : "not in the daemon");
    EXPECT_STREQ(secret, "s3cret");
    secret_password_free(secret);

    Keychain second;
    KeychainItem item;
    ASSERT_EQ(second.find("org.zendrel.test", "p-12", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "s3cret");
}

// A restart finds the login collection locked. Its items must not pass for
// absent (a forum would open as a guest, and clearing would report items it
// never deleted): the keyring is asked to unlock, and here, with no display
// for the daemon's prompt, it stays locked, which every operation says and
// the window hears once (the terminal not at all, at the default level).
TEST_F(KeychainDaemon, ALockedKeyringIsNeverTakenForAnEmptyOne) {
    ASSERT_EQ(keychain.add({"org.zendrel.test", "p-12", "org.zendrel.test", "s3cret"}), KeychainStatus::Success);
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    SecretCollection* login =
        secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(login, nullptr) << (error ? error->message : "no default collection");
    GList* collections = g_list_append(nullptr, login);
    ASSERT_EQ(secret_service_lock_sync(service, collections, nullptr, nullptr, &error), 1)
        << (error ? error->message : "");
    g_list_free(collections);
    g_object_unref(login);
    g_object_unref(service);

    int told = 0;
    ObservationToken token = NotificationCenter::defaultCenter().observe(KeychainStayedLockedNotification,
                                                                        [&](const Notification&) { ++told; });
    Keychain restarted;
    KeychainItem item;
    ::unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(restarted.find("org.zendrel.test", "p-12", nullptr), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(restarted.find("org.zendrel.test", "p-12", &item, true), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(restarted.remove("org.zendrel.test", "p-12"), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(restarted.add({"org.zendrel.test", "u-12", "org.zendrel.test", "demo"}),
              KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The notice was queued by the calls above: the loop hands it over, and
    // a second pass finds nothing more.
    RunLoop::main().runMode(DefaultRunLoopMode, 30, true);
    RunLoop::main().runMode(DefaultRunLoopMode, 0);
    EXPECT_EQ(told, 1);
}

// An item the program left in another collection, which stays locked (here
// no display shows the keyring's prompt to unlock it), is neither deleted
// nor absent: a deletion or a read says it could not reach it, no second
// item is added beside it, and the keyring that holds it is named. The next run, after a restart, is
// where the daemon holds that collection as read from its file.
TEST_F(KeychainDaemon, AnItemLeftInAnotherLockedCollectionIsNeverReportedGone) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    ASSERT_FALSE(testing::makeLockedCollection(service, "Other", {"org.zendrel.test", "p-31", "org.zendrel.test", "elsewhere"}).empty());
    g_object_unref(service);
    ASSERT_EQ(keychain.add({"org.zendrel.test", "p-32", "org.zendrel.test", "here"}), KeychainStatus::Success);

    testing::RestartedDaemon daemon;
    ASSERT_NO_FATAL_FAILURE(daemon.restart());
    Keychain nextRun;
    struct Case {
        const char* account;
        KeychainStatus status;
    };
    for (const Case& c : {Case{"p-31", KeychainStatus::InteractionNotAllowed}, Case{"p-32", KeychainStatus::Success},
                          Case{"p-33", KeychainStatus::ItemNotFound}}) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(nextRun.remove("org.zendrel.test", c.account), c.status);
    }
    EXPECT_EQ(nextRun.find("org.zendrel.test", "p-32", nullptr), KeychainStatus::ItemNotFound);
    KeychainItem item;
    EXPECT_EQ(nextRun.find("org.zendrel.test", "p-31", nullptr), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(nextRun.find("org.zendrel.test", "p-31", &item, true), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(nextRun.add({"org.zendrel.test", "p-31", "org.zendrel.test", "again"}),
              KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(nextRun.lockedKeyringHolding("org.zendrel.test", "p-31"), "Other") << "as the keyring names it";
    EXPECT_EQ(nextRun.lockedKeyringHolding("org.zendrel.test", "p-32"), "");
}

} // namespace
} // namespace zd
