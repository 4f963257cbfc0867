/*
 * Builds the directory's tab bar and juggles two navigation bars. viewDidLoad hands the tab
 * addresses to the framework, which fills the tabs from them. From then on the appearance
 * callbacks act on the outer stack, the one this controller was pushed on, hiding its bar on
 * arrival and giving it back on departure.
 */
#include "screens/directory/CategoryTabController.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "platform/ui/UINavigationController.h"
#include "screens/directory/CategoryTableViewController.h"

namespace zd {

const std::vector<std::string>& CategoryTabController::tabURLs() {
    // The order here is the order of the tabs. The "0" is read by CategoryTableViewController as a
    // category number.
    static const std::vector<std::string> urls = {"zd://categoryTableView/0", "zd://categoryTableView/new",
                                                  "zd://categoryTableView/search", "zd://categoryTableView/popular"};
    return urls;
}

// UIKit reads this flag at the moment of the push, so it has to be set by construction.
CategoryTabController::CategoryTabController() { setHidesBottomBarWhenPushed(true); }

void CategoryTabController::viewDidLoad() {
    UITabBarController::viewDidLoad();
    lt::setTabURLs(*this, tabURLs());
}

void CategoryTabController::viewWillAppear(bool animated) {
    UITabBarController::viewWillAppear(animated);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void CategoryTabController::viewWillDisappear(bool animated) {
    UITabBarController::viewWillDisappear(animated);
    // Undoes viewWillAppear; without it the next screen on the outer stack would have no bar.
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

bool CategoryTabController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return CategoryTableViewController::allowsOrientation(orientation);
}

} // namespace zd
