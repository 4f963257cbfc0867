#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/ExternalOpener.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

using namespace zd;

namespace {

// Any type other than SDL_MOUSEBUTTONDOWN is sent as a release. SDL copies the event into its
// queue, so the local may go out of scope.
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void pushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

class ScriptedApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        events.push_back("launched");
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Press", UIControlStateNormal);
        button->setFrame(CGRectMake(60, 200, 200, 80));
        // The action holds a bare this, so the delegate must outlive any press; the tests keep it
        // in a local Ref throughout the run.
        button->addTarget(UIAction([this](Object*) { events.push_back("pressed"); }), UIControlEventTouchUpInside);
        window->addSubview(button);
        window->makeKeyAndVisible();
        // What a person would do: click the button, minimise and restore the
        // window, then close it.
        script = make<Timer>(0.05, false, [](Timer&) {
            // The button's centre: 60 + 200 / 2 = 160 and 200 + 80 / 2 = 240. Press and release
            // share the point, so the touch ends inside.
            pushMouse(SDL_MOUSEBUTTONDOWN, 160, 240);
            pushMouse(SDL_MOUSEBUTTONUP, 160, 240);
            pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        RunLoop::main().addTimer(script);
    }
    void applicationDidEnterBackground(UIApplication&) override { events.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { events.push_back("foreground"); }
    void applicationWillTerminate(UIApplication&) override { events.push_back("terminate"); }

    std::vector<std::string> events;
    Ref<UIWindow> window;
    Ref<Timer> script;
};

} // namespace

// SDL chooses its video driver when video starts, so the variable must be set before
// UIApplicationMain. The dummy driver needs no display.
TEST(WindowFrontEnd, ClicksBecomeTouchesMinimisingIsBackgroundAndClosingTerminates) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto app = make<ScriptedApp>();
    UIApplicationOptions options;
    options.frontEnd = UIApplicationOptions::FrontEnd::Window;
    // The factory hands over the Ref the test already holds, which keeps the event list readable
    // after the run.
    int status = UIApplicationMain(0, nullptr, [&] { return app; }, options);
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(app->events,
              (std::vector<std::string>{"launched", "pressed", "background", "foreground", "terminate"}));
    EXPECT_EQ(UIApplication::sharedApplication(), nullptr) << "the application ends with the run";
}

TEST(HeadlessFrontEnd, RunsForItsTimeThenWritesTheScreenAndTerminates) {
    auto app = make<ScriptedApp>();
    UIApplicationOptions options;
    options.frontEnd = UIApplicationOptions::FrontEnd::Headless;
    options.headlessSeconds = 0.2;
    options.screenshotPath = (std::filesystem::temp_directory_path() /
                              ("zendrel-ui-headless-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    int status = UIApplicationMain(0, nullptr, [&] { return app; }, options);
    EXPECT_EQ(status, 0);
    // Stops the test before front() and back() could touch an empty list, and makes them two
    // separate entries.
    ASSERT_GE(app->events.size(), 2u);
    EXPECT_EQ(app->events.front(), "launched");
    EXPECT_EQ(app->events.back(), "terminate");
    std::optional<Error> error;
    Ref<UIImage> screen = UIImage::decodeFile(options.screenshotPath, &error);
    // Removed before the assertion below, which leaves the test on failure and would leave the
    // picture behind.
    std::filesystem::remove(options.screenshotPath);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->size(), CGSizeMake(320, 480));
    // This point lies left of the button (x from 60) and above it (y from 200), so the window's
    // own colour shows.
    RGBA8 background = screen->CGImage()->pixelAt(10, 100);
    EXPECT_EQ(background.r, 255) << "the window's white background";
}

// The desktop's opener (and what it opens) can be stopped like any program,
// although the application keeps SIGINT and SIGTERM blocked for its own
// signal descriptor.
TEST(WindowFrontEnd, TheDesktopOpenerStartsWithTheDefaultSignalMask) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zd-opener-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path maskFile = folder / "mask";
    {
        // Only built-ins, so the mask read is the opener's own.
        std::ofstream script(folder / "xdg-open");
        // The mask goes to a side file that is then renamed, so the polling test never sees the
        // final name with half a line in it.
        script << "#!/bin/sh\n"
                  "while read -r line; do\n"
                  "    case $line in SigBlk*) echo \"$line\" >\"$0.part\" ;; esac\n"
                  "done </proc/$$/status\n"
                  "mv \"$0.part\" \"" << maskFile.string() << "\"\n";
    }
    // The block above has closed the stream by now: the script is fully written and no longer open
    // for writing, which would make Linux refuse to execute it.
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (folder.string() + ":" + path).c_str(), 1);

    sigset_t stop, previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // A child process inherits the caller's blocked signals, even across exec, so blocking both
    // here sets up the state the opener must undo.
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    const bool started = detail::openWithDesktop("https://example.org/");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);

    // The script runs as its own process, so its file is polled for, up to 500 × 20 ms = 10
    // seconds.
    for (int i = 0; i < 500 && !fs::exists(maskFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string label, mask;
    std::ifstream(maskFile) >> label >> mask;
    fs::remove_all(folder);
    // If the file never came, label is empty and the test ends here, before stoull would throw on
    // an empty mask.
    ASSERT_EQ(label, "SigBlk:");
    const unsigned long long blocked = std::stoull(mask, nullptr, 16);
    // Signal n is bit n - 1 of the hexadecimal mask: on Linux SIGINT (2) gives 0x2 and SIGTERM
    // (15) gives 0x4000, so the bits tested are 0x4002.
    EXPECT_EQ(blocked & ((1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1))), 0u) << "SigBlk " << mask;
}
