// One start of the program as far as its saved logins go, for
// logins-last-across-restarts.sh: the program's own session bus when none is
// known (and with it the keyring daemon that bus starts), then one step on a
// forum's login through the calls the screens make, on the keychain's thread:
//   store FORUM          what logging in keeps
//   expect-stored FORUM  the login is read back whole
//   clear FORUM          what "Clear saved logins" does
//   expect-none FORUM    no login, and the keyring says so (not locked)
//   expect-locked FORUM  no login, because the keyring stayed locked, told once
// Exits 0 when the step went as named, 1 with a line on stderr otherwise.
#include "app/SessionBus.h"
#include "core/state/KeychainCredentials.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* UserName = "demo";
constexpr const char* Password = "restart-secret-5a1f";

int fail(const std::string& why) {
    std::fprintf(stderr, "keyring-restart-probe: %s\n", why.c_str());
    return 1;
}

// Runs the main loop until `done` says the keychain's answer arrived.
void waitFor(const bool& done) {
    while (!done) zd::RunLoop::main().runMode(zd::DefaultRunLoopMode, 60, true);
}

zd::ForumLogins readLogins(const zd::KeychainCredentials& credentials, const std::string& forumID) {
    zd::ForumLogins logins;
    bool done = false;
    credentials.forumLoginsInBackground({forumID}, [&](zd::ForumLogins read) {
        logins = std::move(read);
        done = true;
    });
    waitFor(done);
    return logins;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: keyring-restart-probe STEP FORUM");
    const std::string step = argv[1], forumID = argv[2];
    std::unique_ptr<zd::SessionBus> bus = zd::SessionBus::startIfNeeded();
    if (!bus) return fail("the program's own session bus did not start");

    int toldLocked = 0;
    zd::ObservationToken locked = zd::NotificationCenter::defaultCenter().observe(
        zd::KeychainStayedLockedNotification, [&](const zd::Notification&) { ++toldLocked; });
    const zd::KeychainCredentials credentials(zd::Bundle::main().identifier());

    int status = 0;
    zd::zdebug("keyring-restart-probe: %s, forum %s", step.c_str(), forumID.c_str());
    if (step == "store") {
        std::optional<zd::KeychainStoreResult> stored;
        bool done = false;
        credentials.storeForumCredentialsInBackground(forumID, {UserName, Password},
                                                      [&](const zd::KeychainStoreResult& result) {
                                                          stored = result;
                                                          done = true;
                                                      });
        waitFor(done);
        if (!stored || stored->error) status = fail("the login was not stored");
        else if (stored->keptInMemoryOnly) status = fail("the login went to memory, not to a keyring");
    } else if (step == "expect-stored") {
        zd::ForumLogins logins = readLogins(credentials, forumID);
        auto login = logins.find(forumID);
        if (login == logins.end()) status = fail("no login after the restart");
        else if (login->second.username != UserName || login->second.password != Password)
            status = fail("another login came back");
    } else if (step == "clear") {
        zd::KeychainClearResult cleared;
        bool done = false;
        credentials.clearForumCredentialsInBackground({forumID}, [&](const zd::KeychainClearResult& result) {
            cleared = result;
            done = true;
        });
        waitFor(done);
        if (cleared.error) status = fail("the clear failed: " + std::to_string(cleared.error->code()));
        else if (!cleared.clearedEverything()) status = fail("a locked keyring kept the login");
    } else if (step == "expect-none" || step == "expect-locked") {
        if (!readLogins(credentials, forumID).empty()) status = fail("the login is still there");
        bool done = false;
        zd::KeychainStatus found = zd::KeychainStatus::Success;
        zd::Keychain::runInBackground([&] {
            found = zd::Keychain::shared().find(credentials.serviceName(),
                                                zd::KeychainCredentials::forumUserAccount(forumID), nullptr);
            zd::performOnMainThread([&done] { done = true; });
        });
        waitFor(done);
        const zd::KeychainStatus expected =
            step == "expect-none" ? zd::KeychainStatus::ItemNotFound : zd::KeychainStatus::InteractionNotAllowed;
        if (found != expected) status = fail("the keyring answered " + std::to_string(static_cast<int>(found)));
    } else {
        return fail("unknown step " + step);
    }

    zd::zdebug("keyring-restart-probe: %s done", step.c_str());
    // Whatever the keychain queued for the main loop has arrived by now.
    zd::RunLoop::main().runMode(zd::DefaultRunLoopMode, 0);
    const int expectedNotices = step == "expect-locked" ? 1 : 0;
    if (toldLocked != expectedNotices)
        status = fail("told of a locked keyring " + std::to_string(toldLocked) + " times");
    return status;
}
