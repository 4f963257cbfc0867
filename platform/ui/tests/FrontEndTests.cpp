#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

using namespace zd;

namespace {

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
        button->addTarget(UIAction([this](Object*) { events.push_back("pressed"); }), UIControlEventTouchUpInside);
        window->addSubview(button);
        window->makeKeyAndVisible();
        // What a person would do: click the button, minimise and restore the
        // window, then close it.
        script = make<Timer>(0.05, false, [](Timer&) {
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

TEST(WindowFrontEnd, ClicksBecomeTouchesMinimisingIsBackgroundAndClosingTerminates) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto app = make<ScriptedApp>();
    UIApplicationOptions options;
    options.frontEnd = UIApplicationOptions::FrontEnd::Window;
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
    ASSERT_GE(app->events.size(), 2u);
    EXPECT_EQ(app->events.front(), "launched");
    EXPECT_EQ(app->events.back(), "terminate");
    std::optional<Error> error;
    Ref<UIImage> screen = UIImage::decodeFile(options.screenshotPath, &error);
    std::filesystem::remove(options.screenshotPath);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->size(), CGSizeMake(320, 480));
    RGBA8 background = screen->CGImage()->pixelAt(10, 100);
    EXPECT_EQ(background.r, 255) << "the window's white background";
}
