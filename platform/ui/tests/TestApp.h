// A small application for the framework's tests: a tab bar controller whose
// first tab is a navigation controller rooted at a ListController, whose
// second is a plain controller. Every controller writes its lifecycle calls
// to one shared log ("Detail.viewWillAppear").
#pragma once

#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <string>
#include <vector>

namespace zd::test {

using Log = std::vector<std::string>;

// Each override appends one entry and does not call the UIViewController version it replaces.
// Controllers sharing a log interleave their entries in call order.
class LoggingController : public UIViewController {
public:
    // The title is set from name_ because the parameter has already been moved from.
    LoggingController(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }

    const std::string& name() const { return name_; }
    void viewDidLoad() override { log_.push_back(name_ + ".viewDidLoad"); }
    // The animated flag is dropped, so an entry reads the same either way.
    void viewWillAppear(bool) override { log_.push_back(name_ + ".viewWillAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".viewDidAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".viewWillDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".viewDidDisappear"); }
    void viewDidUnload() override { log_.push_back(name_ + ".viewDidUnload"); }

protected:
    std::string name_;
    // Held by reference: the log must outlive every controller writing to it.
    Log& log_;
};

// The first screen: a button that pushes a Detail screen.
class ListController : public LoggingController {
public:
    explicit ListController(Log& log) : LoggingController("List", log) {}

    // The base call comes first, since the lines after it configure view().
    void loadView() override {
        UIViewController::loadView();
        view()->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
        auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Open Detail", UIControlStateNormal);
        button->setFrame(CGRectMake(20, 20, 200, 44));
        button->addTarget(UIAction(self<ListController>(), &ListController::openDetail), UIControlEventTouchUpInside);
        view()->addSubview(button);
    }

    // Makes a new controller on each call, so two Detail screens write entries that can't be told
    // apart. Needs this controller to be inside a navigation controller.
    void openDetail() {
        auto detail = make<LoggingController>("Detail", log_);
        navigationController()->pushViewController(detail, true);
    }
};

class TestAppDelegate : public UIApplicationDelegate {
public:
    // Builds from the inside out: list is the root navigation needs, and tabs takes navigation and
    // second before its view goes into the window.
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        list = make<ListController>(log);
        list->tabBarItem()->setTitle("Lists");
        navigation = make<UINavigationController>(list);
        // The tab bar controller holds navigation, not list, so the title is set on this item too.
        navigation->tabBarItem()->setTitle("Lists");
        second = make<LoggingController>("Second", log);
        second->tabBarItem()->setTitle("Second");
        tabs = make<UITabBarController>();
        tabs->setViewControllers({navigation, second});
        window->addSubview(tabs->view());
        window->makeKeyAndVisible();
    }

    // Declared before the controllers: members are destroyed in reverse order, so the log is still
    // there while these references are released.
    Log log;
    Ref<UIWindow> window;
    Ref<ListController> list;
    Ref<UINavigationController> navigation;
    Ref<LoggingController> second;
    Ref<UITabBarController> tabs;
};

} // namespace zd::test
