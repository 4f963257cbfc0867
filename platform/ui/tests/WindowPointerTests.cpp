// The window front end on a real X display: a click lands where the pointer
// is. While another program holds the pointer (a keyring's prompt does),
// the window sees none of its moves, and SDL then hands out button events
// at the last place it saw the pointer.
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

namespace {

// A button event where SDL last saw the pointer: the window's corner.
void pushStaleClick(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = 5;
    event.button.y = 5;
    SDL_PushEvent(&event);
}

class PointerApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("OK", UIControlStateNormal);
        button->setFrame(CGRectMake(60, 200, 200, 80));
        button->addTarget(UIAction([this](Object*) { events.push_back("pressed"); }), UIControlEventTouchUpInside);
        window->addSubview(button);
        window->makeKeyAndVisible();
        script = make<Timer>(0.05, true, [this](Timer& timer) { step(timer); });
        RunLoop::main().addTimer(script);
    }
    void applicationWillTerminate(UIApplication&) override { events.push_back("terminate"); }

    std::vector<std::string> events;
    Ref<UIWindow> window;
    Ref<Timer> script;

private:
    void step(Timer& timer) {
        SDL_Window* shown = SDL_GetWindowFromID(1);
        if (!shown || !(SDL_GetWindowFlags(shown) & SDL_WINDOW_SHOWN)) return;
        timer.invalidate();
        // The pointer goes to the button's middle, as if moved there while
        // another program held it; the click comes with the old place.
        int x = 0, y = 0;
        SDL_GetWindowPosition(shown, &x, &y);
        SDL_WarpMouseGlobal(x + 160, y + 240);
        pushStaleClick(SDL_MOUSEBUTTONDOWN);
        pushStaleClick(SDL_MOUSEBUTTONUP);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
};

} // namespace

TEST(WindowFrontEnd, AClickLandsWhereThePointerIsThoughNoMoveReachedTheWindow) {
    auto app = make<PointerApp>();
    UIApplicationOptions options;
    options.frontEnd = UIApplicationOptions::FrontEnd::Window;
    EXPECT_EQ(UIApplicationMain(0, nullptr, [&] { return app; }, options), 0);
    EXPECT_EQ(app->events, (std::vector<std::string>{"pressed", "terminate"}));
}
