// An application whose launch shows one empty key window, for tests that
// put their own views in it.
#pragma once

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace zd::test {

class EmptyWindowApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
};

} // namespace zd::test
