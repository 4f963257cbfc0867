// A window with the toolkit's navigation controller over a plain root
// screen, for the browser and grid tests to push their screens onto.
#pragma once

#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTViewController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace zd::test {

class PhotoApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        root = make<LTViewController>();
        navigation = make<LTNavigationController>(root);
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTViewController> root;
    Ref<LTNavigationController> navigation;
};

} // namespace zd::test
