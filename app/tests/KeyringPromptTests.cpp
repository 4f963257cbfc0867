// The program while the keyring's own unlock prompt is up: the main loop
// goes on (drawing, taps, timers) and what needs a saved login waits for the
// answer off it. A real keyring daemon on a private bus shows its prompts on
// a private display, where a test person lets each wait a while before
// answering it: the person answers once the main loop has turned a while
// with the prompt up, and a loop that waits on the answer never turns, so
// the person gives up on it after a long while and the test fails, however
// busy the machine. A loop that turns but stands still for seconds at a
// time meanwhile (work on the main thread that waits on the keyring now
// and then) fails too: the longest stall while the prompt is up is held to
// a bound that a busy machine under the sanitizers stays far below. Each
// row is a road from the main
// loop to the keychain: start-up with the saved logins in a keyring that
// asks to be unlocked, and the acts that meet the keychain while another
// read waits in a prompt.
#include "app/ZendrelApplicationServices.h"
#include "app/ZendrelDelegate.h"
#include "core/addon/ZendrelApplication.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/state/DataManager.h"
#include "core/state/Preferences.h"
#include "lattice/navigator/LTNavigator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/tests/support/MainLoopStallMeter.h"
#include "platform/security/Keychain.h"
#include "platform/security/tests/support/KeyringPerson.h"
#include "platform/security/tests/support/LockedCollection.h"
#include "platform/security/tests/support/RestartedDaemon.h"
#include "platform/ui/UITestDriver.h"
#include "screens/home/HomeViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zd::test {
namespace {

using Clock = std::chrono::steady_clock;
namespace seed = demo_seed;

constexpr const char* MemberPassword = "prompt-member-pass";
constexpr const char* VaultPassword = "other-password"; // makeLockedCollection's
// How many turns of the main loop (the stall meter's timer, every 10 ms
// while the loop is served) the person waits for before answering a prompt.
constexpr long long TurnsBeforeTheAnswer = 50;
// How long the person waits for those turns before answering all the same:
// only a loop that waits on the answer makes them wait so long.
constexpr double GiveUpSeconds = 30;
// The longest the main loop may stand still at a time while a prompt is up.
// The launch's own drawing and reads come before the prompt and are not
// judged; the loop stands still meanwhile for 0.02 s at most in an
// ordinary build on a busy machine, 0.17 s under the sanitizers on two
// processors that other programs keep busy.
constexpr double LongestStall = 2;

// The keyring's prompt as the test sees it from a thread of its own (the
// main loop may be the one that waits): when the person first saw it, then,
// once the loop has turned a while or they gave up on it, their answer, and
// when no prompt shows any more. The stall meter judges the loop from the
// moment the prompt shows.
class PromptWatcher {
public:
    PromptWatcher(testing::KeyringPerson& person, MainLoopStallMeter& loop)
        : person_(person), loop_(loop), thread_([this] { watch(); }) {}
    ~PromptWatcher() {
        stop_ = true;
        thread_.join();
    }
    PromptWatcher(const PromptWatcher&) = delete;
    PromptWatcher& operator=(const PromptWatcher&) = delete;

    bool shown() const { return shown_; }
    bool answered() const { return answered_; }
    // Valid once shown() and answered() hold.
    Clock::time_point shownAt() const { return shownAt_; }
    Clock::time_point answeredAt() const { return answeredAt_; }
    // The main loop's turns between the prompt showing and its answer.
    long long turnsWhileUp() const { return turnsWhileUp_; }

private:
    static bool promptVisible() {
        std::FILE* search = ::popen("xdotool search --onlyvisible --class gcr-prompter 2>/dev/null", "r");
        if (!search) return false;
        char line[64];
        const bool found = std::fgets(line, sizeof line, search) != nullptr;
        ::pclose(search);
        return found;
    }

    void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    void watch() {
        while (!stop_ && person_.promptsAnswered() == 0) pause();
        if (stop_) return;
        shownAt_ = Clock::now();
        // From another thread, so a loop that stands still as the prompt
        // shows is judged from this moment on, not once it turns again.
        loop_.restartFromAnyThread();
        const long long turnsAtShow = loop_.turns();
        shown_ = true;
        const auto givesUp = shownAt_ + std::chrono::duration<double>(GiveUpSeconds);
        while (!stop_ && loop_.turns() - turnsAtShow < TurnsBeforeTheAnswer && Clock::now() < givesUp) pause();
        turnsWhileUp_ = loop_.turns() - turnsAtShow;
        person_.release();
        while (!stop_ && promptVisible()) pause();
        answeredAt_ = Clock::now();
        answered_ = true;
    }

    testing::KeyringPerson& person_;
    MainLoopStallMeter& loop_;
    std::atomic<bool> stop_ = false;
    std::atomic<long long> turnsWhileUp_ = 0;
    std::atomic<bool> shown_ = false;
    std::atomic<bool> answered_ = false;
    Clock::time_point shownAt_, answeredAt_;
    std::thread thread_;
};

// Where the saved logins lie when the program starts.
enum class Keyring {
    // The login keyring, unlocked: no prompt at start-up.
    Login,
    // The login keyring, which the person has to unlock.
    LockedLogin,
    // A second keyring of the person's, "Vault", locked.
    Vault,
};

struct Row {
    const char* name;
    // Where the push account and the demo forum's login lie.
    Keyring push;
    Keyring forumLogin;
    // What the main loop does while a prompt is up; empty: start-up itself
    // meets the prompt.
    std::function<void(DataManager&)> act;
    // What holds once the prompt is answered.
    std::function<void(DataManager&, DemoForum&)> outcome;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string service() { return Bundle::main().identifier(); }

// Keychain items by account, with their secrets.
using Items = std::vector<std::pair<std::string, std::string>>;

Items pushItems() {
    return {{"u-zd", seed::PushAccountName}, {"p-zd", MemberPassword}};
}

Items forumLoginItems() {
    const std::string forumID = std::to_string(seed::DirectoryForumID);
    return {{KeychainCredentials::forumUserAccount(forumID), seed::MemberName},
            {KeychainCredentials::forumPasswordAccount(forumID), MemberPassword}};
}

// The add-on requests with this command, in order.
std::vector<Value> requests(DemoForum& forum, const std::string& command) {
    std::vector<Value> found;
    for (const Value& fields : forum.requests())
        if (fields["cmd"].stringValue() == command) found.push_back(fields);
    return found;
}

class KeyringPromptTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        const Row& row = GetParam();
        folder.emplace("keyring-prompt");
        DemoForum::Options options;
        options.memberPassword = MemberPassword;
        ASSERT_TRUE(startDemoForum(forum, *folder, options));
        defaults = useFolderDefaults(*folder);
        // No notice over the home screen: it has been shown, and nothing is new.
        defaults->setBool(true, HomeViewController::ShownPushNoticeKey);
        defaults->setString(Bundle::main().shortVersion(), preference_keys::LastLaunchedVersion);
        // The demo forum as a favourite, which the home screen polls with its login.
        defaults->setObject(Array{Dictionary{{"forumName", seed::ForumName},
                                             {"forumURL", forum->baseURL()},
                                             {"forumID", seed::DirectoryForumID},
                                             {"page", 0},
                                             {"pos", 0}}},
                            HomeViewController::FavoritesKey);
        data().cacheForumInfo(seed::DirectoryForumID, seed::ForumName, forum->baseURL(), "-1", Value());
        ZendrelApplication::setServices(std::make_shared<ZendrelApplicationServices>());

        // Kept as a run leaves them, then found as the next run finds them.
        Items login, vault;
        auto keep = [&](Keyring where, const Items& items) {
            Items& into = where == Keyring::Vault ? vault : login;
            into.insert(into.end(), items.begin(), items.end());
        };
        keep(row.push, pushItems());
        keep(row.forumLogin, forumLoginItems());
        // Another forum's login in "Vault", whose read raises the prompt the
        // acts meet.
        if (row.act) vault.push_back({KeychainCredentials::forumUserAccount("99"), "elsewhere"});
        if (!login.empty()) {
            ASSERT_NO_FATAL_FAILURE(testing::storeInLoginCollection(service(), login));
        }
        if (!vault.empty()) {
            ASSERT_NO_FATAL_FAILURE(testing::makeLockedCollection("Vault", service(), vault));
        }
        ASSERT_NO_FATAL_FAILURE(daemon.restart());
        const bool loginLocked = row.push == Keyring::LockedLogin || row.forumLogin == Keyring::LockedLogin;
        if (loginLocked) {
            ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                                  "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                                  "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
                      0);
        }
        const char* loginPassword = std::getenv("ZD_KEYRING_PASSWORD");
        ASSERT_TRUE(loginPassword);
        ASSERT_NO_FATAL_FAILURE(person.start("unlock", loginLocked ? loginPassword : VaultPassword, /*held=*/true));
    }

    void TearDown() override {
        watcher.reset();
        person.release();
        if (driver) {
            driver->runUntilIdle();
            driver->application()->terminate();
            if (Ref<LTBaseNavigator> navigator = LTBaseNavigator::globalNavigator())
                navigator->removeAllViewControllers();
            LTBaseNavigator::setGlobalNavigator(nullptr);
            driver.reset();
        }
        meter.reset();
        ZendrelApplication::releaseApplication();
        ZendrelApplication::setServices(nullptr);
        if (forum) endDemoForum(*forum);
        folder.reset();
    }

    static DataManager& data() { return *DataManager::sharedDataManager(); }

    // The meter counts the loop's turns for the person at the prompt and
    // judges the loop from the prompt's showing on. The loop's first turn
    // after the launch comes before any prompt can show: a launch that
    // waits on the prompt turns the loop only once it is answered.
    void launch() {
        driver.emplace();
        meter.emplace();
        watcher.emplace(person, *meter);
        RunLoop::main().perform([this] { turnedBeforeTheAnswer = !watcher->answered(); });
        driver->start(make<ZendrelDelegate>());
    }

    // The person answered once the loop had turned enough, or gave up on
    // it; the longest stall since the prompt showed tells how long at a
    // time it stood still meanwhile.
    void expectTheLoopWentOnWhileThePromptWasUp() {
        ASSERT_TRUE(watcher->shown()) << "no keyring prompt showed";
        ASSERT_TRUE(driver->runUntil([&] { return watcher->answered(); })) << "the prompt was never answered";
        EXPECT_TRUE(turnedBeforeTheAnswer) << "the start-up waited for the prompt's answer";
        const double up = std::chrono::duration<double>(watcher->answeredAt() - watcher->shownAt()).count();
        const double stall = meter->longestStall();
        EXPECT_GE(watcher->turnsWhileUp(), TurnsBeforeTheAnswer)
            << "the main loop turned " << watcher->turnsWhileUp() << " times while the prompt was up " << up
            << " s; it stood still " << stall << " s at a time";
        EXPECT_LT(stall, LongestStall) << "the main loop stood still " << stall << " s at a time while the prompt was up "
                                       << up << " s (" << watcher->turnsWhileUp() << " turns)";
    }

    std::optional<TestFolder> folder;
    std::unique_ptr<DemoForum> forum;
    Ref<UserDefaults> defaults;
    testing::RestartedDaemon daemon;
    testing::KeyringPerson person;
    std::optional<MainLoopStallMeter> meter;
    bool turnedBeforeTheAnswer = false;
    std::optional<PromptWatcher> watcher;
    std::optional<UITestDriver> driver;
};

// The outcomes each row waits for once the prompt is answered.
void thePushAccountIsInUse(DataManager& data, DemoForum& forum) {
    EXPECT_TRUE(data.usingPush());
    EXPECT_EQ(data.pushUserName(), seed::PushAccountName);
    ASSERT_EQ(forum.pushDevices().size(), 1u);
    EXPECT_EQ(forum.pushDevices()[0].accountName, seed::PushAccountName);
}

void theFavouriteWasPolledWithItsLoginAndThePushName(DataManager& data, DemoForum& forum) {
    thePushAccountIsInUse(data, forum);
    std::vector<Value> polls = requests(forum, "get_new_updates");
    ASSERT_FALSE(polls.empty()) << "the home screen polled nothing";
    EXPECT_EQ(polls.front()["username"].stringValue(), seed::MemberName);
    EXPECT_EQ(polls.front()["zd_username"].stringValue(), seed::PushAccountName)
        << "the first poll waited for the push account";
}

Credentials storedForumLogin(DataManager& data) {
    return data.credentials().forumCredentials(std::to_string(seed::DirectoryForumID));
}

TEST_P(KeyringPromptTest, TheMainLoopGoesOnWhileThePromptIsUp) {
    const Row& row = GetParam();
    launch();
    if (row.act) {
        ASSERT_FALSE(watcher->shown()) << "a prompt at start-up; the row wants none there";
        // A read that meets "Vault", which asks to be unlocked; the act
        // comes while its prompt is up.
        bool read = false;
        data().credentials().forumLoginsInBackground({"99"}, [&](ForumLogins) { read = true; });
        ASSERT_TRUE(driver->runUntil([&] { return watcher->shown(); })) << "no keyring prompt showed";
        row.act(data());
        ASSERT_TRUE(driver->runUntil([&] { return read; }));
    }
    ASSERT_NO_FATAL_FAILURE(expectTheLoopWentOnWhileThePromptWasUp());
    ASSERT_TRUE(driver->runUntilIdle());
    ASSERT_TRUE(driver->runUntil([&] { return !forum->pushDevices().empty(); })) << "no device registered";
    // The home screen polls its favourite once the logins it needs are read.
    ASSERT_TRUE(driver->runUntil([&] { return !requests(*forum, "get_new_updates").empty(); }))
        << "the home screen polled nothing";
    EXPECT_EQ(person.promptsAnswered(), 1);
    row.outcome(data(), *forum);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoad, KeyringPromptTest,
    ::testing::Values(
        Row{"StartUpWithTheLoginsInASecondLockedKeyring", Keyring::Vault, Keyring::Vault, nullptr,
            theFavouriteWasPolledWithItsLoginAndThePushName},
        Row{"StartUpWithTheForumLoginAloneInASecondLockedKeyring", Keyring::Login, Keyring::Vault, nullptr,
            theFavouriteWasPolledWithItsLoginAndThePushName},
        Row{"StartUpWithTheLoginKeyringLocked", Keyring::LockedLogin, Keyring::LockedLogin, nullptr,
            theFavouriteWasPolledWithItsLoginAndThePushName},
        Row{"ThePushTokenArrives", Keyring::Login, Keyring::Login,
            [](DataManager& data) { data.initPushWithToken(data.deviceToken()); }, thePushAccountIsInUse},
        Row{"LoggingOutOfAForum", Keyring::Login, Keyring::Login,
            [](DataManager& data) {
                data.setCurrentForumID(seed::DirectoryForumID);
                data.clearCredentialsForCurrentForum();
            },
            [](DataManager& data, DemoForum&) { EXPECT_FALSE(storedForumLogin(data).isComplete()); }},
        Row{"LoggingOutOfThePushAccount", Keyring::Login, Keyring::Login, [](DataManager& data) { data.logoutPush(); },
            [](DataManager& data, DemoForum&) {
                EXPECT_FALSE(data.tryingToUsePush());
                EXPECT_FALSE(data.credentials().pushAccount()) << "the account's items are deleted";
            }}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zd::test
