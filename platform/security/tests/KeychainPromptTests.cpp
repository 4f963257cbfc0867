// Keychain against a real gnome-keyring daemon whose own prompts show on a
// private display, answered by a test person: an item of this program kept
// in another of the person's collections, locked as the next run finds it.
#include "platform/security/Keychain.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace zd {
namespace {

constexpr const char* Service = "org.zendrel.test";
constexpr const char* OtherPassword = "other-password"; // makeLockedCollection's

// "p-31" in a locked collection "Other", as a restart leaves it, beside
// "p-32" in the unlocked login collection.
void leaveAnItemInAnotherLockedCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    ASSERT_FALSE(testing::makeLockedCollection(service, "Other", {Service, "p-31", Service, "elsewhere"}).empty());
    g_object_unref(service);
    Keychain thisRun;
    ASSERT_EQ(thisRun.add({Service, "p-32", Service, "here"}), KeychainStatus::Success);
}

struct Operation {
    const char* name;
    // What the operation answers once the person unlocked "Other".
    KeychainStatus unlocked;
    std::function<KeychainStatus(Keychain&)> run;
    // What is found of p-31 afterwards, once unlocked: its secret, or "" for none.
    const char* afterwards;
};

// The operation's name, in the test's name and its messages.
void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class KeychainPrompt : public ::testing::TestWithParam<Operation> {};

// Every operation that meets the item asks the keyring to unlock "Other"
// with its own prompt; unlocked, the item is read, kept (never a second
// item beside it), replaced or deleted.
TEST_P(KeychainPrompt, AnItemInAnotherLockedCollectionIsReachedOnceThePersonUnlocksIt) {
    const Operation& operation = GetParam();
    ASSERT_NO_FATAL_FAILURE(leaveAnItemInAnotherLockedCollection());
    testing::RestartedDaemon daemon;
    ASSERT_NO_FATAL_FAILURE(daemon.restart());
    testing::KeyringPerson person;
    ASSERT_NO_FATAL_FAILURE(person.start("unlock", OtherPassword));

    Keychain nextRun;
    EXPECT_EQ(operation.run(nextRun), operation.unlocked);
    EXPECT_EQ(person.promptsAnswered(), 1);
    KeychainItem item;
    const KeychainStatus found = nextRun.find(Service, "p-31", &item, true);
    if (*operation.afterwards) {
        ASSERT_EQ(found, KeychainStatus::Success);
        EXPECT_EQ(item.secret, operation.afterwards);
    } else {
        EXPECT_EQ(found, KeychainStatus::ItemNotFound);
    }
    EXPECT_EQ(nextRun.lockedKeyringHolding(Service, "p-31"), "");
    ASSERT_EQ(nextRun.find(Service, "p-32", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "here");
}

// Refused, the item stays out of reach, the keyring that holds it is named,
// and it is not asked again in this run; the login collection's items are
// untouched by it.
TEST_P(KeychainPrompt, AnItemInAnotherCollectionThePersonLeavesLockedIsOutOfReachAndNamed) {
    const Operation& operation = GetParam();
    ASSERT_NO_FATAL_FAILURE(leaveAnItemInAnotherLockedCollection());
    testing::RestartedDaemon daemon;
    ASSERT_NO_FATAL_FAILURE(daemon.restart());
    testing::KeyringPerson person;
    ASSERT_NO_FATAL_FAILURE(person.start("refuse"));

    Keychain nextRun;
    // The person chose it, and screens name the keyring in their words: the
    // terminal hears nothing of it at the default level.
    ::unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(operation.run(nextRun), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(person.promptsAnswered(), 1);
    EXPECT_EQ(nextRun.lockedKeyringHolding(Service, "p-31"), "Other");
    KeychainItem item;
    EXPECT_EQ(nextRun.find(Service, "p-31", &item, true), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(nextRun.add({Service, "p-31", Service, "beside"}), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(person.promptsAnswered(), 1) << "asked once a run";
    ASSERT_EQ(nextRun.find(Service, "p-32", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "here");

    // Until the person acts again (logs in again, say).
    nextRun.askAgainToUnlockOtherKeyrings();
    EXPECT_EQ(operation.run(nextRun), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(person.promptsAnswered(), 2);
}

// The person at the prompt keeps looking when a search of the display's
// windows fails, as it does when a window goes while it looks (the prompter
// making or closing its windows on a busy machine): the prompt is answered.
// A person who stopped looking would leave it up for good; after a limit
// far beyond a slow start of the prompter, the test dismisses it itself.
TEST(KeychainPromptPerson, KeepsLookingWhenASearchOfTheWindowsFails) {
    ASSERT_NO_FATAL_FAILURE(leaveAnItemInAnotherLockedCollection());
    testing::RestartedDaemon daemon;
    ASSERT_NO_FATAL_FAILURE(daemon.restart());
    const std::string served = ::testing::TempDir() + "zd-lost-window-" + std::to_string(::getpid());
    ::unlink(served.c_str());
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (std::string(ZD_WINDOW_LOSING_XDOTOOL) + ":" + path).c_str(), 1);
    ::setenv("ZD_LOST_WINDOW_SERVED", served.c_str(), 1);
    testing::KeyringPerson person;
    ASSERT_NO_FATAL_FAILURE(person.start("unlock", OtherPassword));
    ::setenv("PATH", path.c_str(), 1);

    std::atomic<bool> answered = false;
    std::thread giveUp([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!answered && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (answered) return;
        const int dismissed = std::system("xdotool key Escape >/dev/null 2>&1");
        (void)dismissed;
    });
    Keychain nextRun;
    KeychainItem item;
    const KeychainStatus status = nextRun.find(Service, "p-31", &item, true);
    answered = true;
    giveUp.join();
    EXPECT_TRUE(std::ifstream(served).good()) << "the failing search was never made";
    ASSERT_EQ(status, KeychainStatus::Success) << "the prompt was left up";
    EXPECT_EQ(item.secret, "elsewhere");
    ::unlink(served.c_str());
}

// The daemon with no default keyring, as on a desktop where nothing was
// ever saved: the first item stored asks the person, with the daemon's own
// prompt, for the password of a new one.
void removeTheDefaultKeyring() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    SecretCollection* login =
        secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(login, nullptr) << (error ? error->message : "no default collection");
    EXPECT_TRUE(secret_collection_delete_sync(login, nullptr, &error)) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(login);
    SecretCollection* left =
        secret_collection_for_alias_sync(service, "default", SECRET_COLLECTION_NONE, nullptr, &error);
    EXPECT_EQ(left, nullptr) << "the default keyring is still there";
    if (left) g_object_unref(left);
    g_clear_error(&error);
    g_object_unref(service);
}

// The person who cancels that prompt has chosen, and the window says the
// login was not saved, as for a refused unlock: the store answers the same,
// and the terminal hears nothing of it at the default level. The next item
// asks again (a login the person saves later), and a keyring made then
// keeps it.
TEST(KeychainNewKeyringPrompt, ARefusedNewKeyringAnswersAsARefusedUnlockAndIsAskedForAgain) {
    ASSERT_NO_FATAL_FAILURE(removeTheDefaultKeyring());
    testing::KeyringPerson person;
    ASSERT_NO_FATAL_FAILURE(person.start("refuse"));
    Keychain keychain;
    ::unsetenv("ZENDREL_LOG");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(keychain.add({Service, "p-41", Service, "first"}), KeychainStatus::InteractionNotAllowed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(person.promptsAnswered(), 1);
    EXPECT_EQ(keychain.find(Service, "p-41", nullptr), KeychainStatus::ItemNotFound);

    person.stop();
    ASSERT_NO_FATAL_FAILURE(person.start("new", "new-keyring-password"));
    EXPECT_EQ(keychain.add({Service, "p-41", Service, "second"}), KeychainStatus::Success);
    EXPECT_EQ(person.promptsAnswered(), 1);
    KeychainItem item;
    ASSERT_EQ(keychain.find(Service, "p-41", &item, true), KeychainStatus::Success);
    EXPECT_EQ(item.secret, "second");
}

INSTANTIATE_TEST_SUITE_P(
    EveryOperation, KeychainPrompt,
    ::testing::Values(
        Operation{"Find", KeychainStatus::Success,
                  [](Keychain& keychain) { return keychain.find(Service, "p-31", nullptr); }, "elsewhere"},
        Operation{"Read", KeychainStatus::Success,
                  [](Keychain& keychain) {
                      KeychainItem item;
                      const KeychainStatus status = keychain.find(Service, "p-31", &item, true);
                      return status == KeychainStatus::Success && item.secret != "elsewhere"
                                 ? KeychainStatus::Param
                                 : status;
                  },
                  "elsewhere"},
        Operation{"Add", KeychainStatus::DuplicateItem,
                  [](Keychain& keychain) { return keychain.add({Service, "p-31", Service, "beside"}); }, "elsewhere"},
        Operation{"Update", KeychainStatus::Success,
                  [](Keychain& keychain) { return keychain.update(Service, "p-31", Service, "renewed"); }, "renewed"},
        Operation{"Remove", KeychainStatus::Success,
                  [](Keychain& keychain) { return keychain.remove(Service, "p-31"); }, ""}),
    [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zd
