// What a person types into a new thread survives the program's kill -9, on
// the phone and on the tablet. The program's screens run in a child
// process (this test program again, in a role): the demo member opens the
// demo forum's Woodworking, presses New Thread in its menu and types a
// subject and a body as a person does (the tablet's subject under the
// prefix popover, the phone's once Return has closed the prefix sheet),
// then leaves a finger on the page, as one scrolling back to read. The test
// waits until the draft store holds both, kills the child with SIGKILL, and
// a second child that opens New Thread again finds both in the composer.
#include "app/tests/support/ProgramScreensFixture.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITouch.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/ForumTableViewController.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zd {
namespace {

namespace fs = std::filesystem;

constexpr const char* RoleVariable = "ZD_DRAFT_KILL_ROLE";
constexpr const char* FolderVariable = "ZD_DRAFT_KILL_FOLDER";
constexpr const char* Subject = "Steam box plans";
constexpr const char* Body = "Oak or beech for the ribs?";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits, on the test's side, until the condition holds or the child has
// ended; false when the limit (only a safety net) passed first.
bool waitFor(const std::function<bool()>& condition, pid_t child, double limitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!condition()) {
        if (child > 0 && ::waitpid(child, nullptr, WNOHANG) == child) return condition();
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class DraftKillTest : public test::ProgramScreensFixture {
protected:
    virtual bool tablet() const = 0;

    // The test's own side, or a child's role.
    void run() {
        const char* role = std::getenv(RoleVariable);
        if (!role) return killAndReopen();
        const fs::path folder = std::getenv(FolderVariable);
        ASSERT_NO_FATAL_FAILURE(openNewThread(folder));
        if (std::string(role) == "type") typeAndWait(folder);
        else reportWhatShows(folder);
    }

private:
    // The demo member's New Thread from the Woodworking forum's menu, the
    // drafts kept in the folder both children share.
    void openNewThread(const fs::path& folder) {
        startForum("draft-kill", {});
        ::setenv("ZENDREL_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
        UITestDriver::Options options;
        if (tablet()) options.profile = UIDeviceProfile::tablet();
        startProgram(options);
        logIn(demo_seed::MemberName);
        auto screen = cast<ForumTableViewController>(
            open("zd://forumTableView/" + std::to_string(demo_seed::WoodworkingForumID) + "?title=Woodworking"));
        ASSERT_TRUE(screen);
        screen->multiButtonPressed();
        pressSheet("New Thread");
        composer = screen->composer();
        ASSERT_TRUE(composer);
        ASSERT_TRUE(tablet() ? composer->popover() && composer->popover()->isPopoverVisible()
                             : composer->isPrefixSheetShown());
    }

    void typeAndWait(const fs::path& folder) {
        if (!tablet()) {
            driver->typeText("\n");
            settle();
        }
        driver->typeText(Subject);
        driver->typeText("\n");
        driver->typeText(Body);
        ASSERT_EQ(composer->subject(), Subject);
        ASSERT_EQ(composer->body(), Body);
        driver->sendFinger(1, UITouchPhaseBegan, driver->screenCenter(*composer->textEditor()));
        std::ofstream(folder / "typed") << "typed\n";
        // Until the test kills it; the limit only ends a child left behind.
        driver->runUntil([] { return false; }, 600);
    }

    void reportWhatShows(const fs::path& folder) {
        std::ofstream(folder / "shown.tmp") << composer->subject().value_or("(none)") << "\n" << composer->body() << "\n";
        fs::rename(folder / "shown.tmp", folder / "shown");
    }

    // Starts this test again in the role; its output goes to a log in the folder.
    pid_t start(const fs::path& folder, const std::string& role) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string program = fs::read_symlink("/proc/self/exe").string();
        std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        char* argv[] = {program.data(), filter.data(), nullptr};
        std::vector<std::string> settings = {std::string(RoleVariable) + "=" + role,
                                             std::string(FolderVariable) + "=" + folder.string(),
                                             "TMPDIR=" + (folder / "tmp").string()};
        std::vector<char*> env;
        for (std::string& setting : settings) env.push_back(setting.data());
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view name(*variable);
            if (!name.starts_with(RoleVariable) && !name.starts_with(FolderVariable) && !name.starts_with("TMPDIR="))
                env.push_back(*variable);
        }
        env.push_back(nullptr);
        const std::string log = (folder / (role + ".log")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed ? -1 : pid;
    }

    void killAndReopen() {
        const fs::path folder = fs::temp_directory_path() / ("zd-draft-kill-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "tmp");
        struct Remove {
            fs::path folder;
            ~Remove() { fs::remove_all(folder); }
        } remove{folder};

        const pid_t typing = start(folder, "type");
        ASSERT_GT(typing, 0);
        struct KillLeftBehind {
            pid_t pid;
            ~KillLeftBehind() {
                if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
            }
        } killLeftBehind{typing};
        ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "typed"); }, typing, 300))
            << "the child did not type: " << fileText(folder / "type.log");
        // The text on disk, as a draft: the only wait is for that. A draft
        // file, not the one it is written to before it takes its name.
        auto draftHoldsIt = [&] {
            std::error_code ignored;
            for (const fs::directory_entry& file : fs::directory_iterator(folder / "documents" / "Drafts", ignored)) {
                if (file.path().extension() != ".json") continue;
                const std::string text = fileText(file.path());
                if (text.find(Subject) != std::string::npos && text.find(Body) != std::string::npos) return true;
            }
            return false;
        };
        EXPECT_TRUE(waitFor(draftHoldsIt, typing, 60)) << "no draft holds what was typed";
        ASSERT_EQ(::kill(typing, SIGKILL), 0) << "the child ended before the kill: " << fileText(folder / "type.log");
        int status = 0;
        ASSERT_EQ(::waitpid(typing, &status, 0), typing);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const pid_t reopening = start(folder, "reopen");
        ASSERT_GT(reopening, 0);
        ASSERT_EQ(::waitpid(reopening, &status, 0), reopening);
        ASSERT_TRUE(fs::exists(folder / "shown")) << fileText(folder / "reopen.log");
        EXPECT_EQ(fileText(folder / "shown"), std::string(Subject) + "\n" + Body + "\n") << fileText(folder / "reopen.log");
    }

    Ref<ZDMessageController> composer;
};

class PhoneDraftKillTest : public DraftKillTest {
protected:
    bool tablet() const override { return false; }
};
class TabletDraftKillTest : public DraftKillTest {
protected:
    bool tablet() const override { return true; }
};

TEST_F(PhoneDraftKillTest, WhatWasTypedOutlivesAKill) { run(); }
TEST_F(TabletDraftKillTest, WhatWasTypedOutlivesAKill) { run(); }

} // namespace
} // namespace zd
