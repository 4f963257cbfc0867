// CategoryTabController: the forum directory, "zd://categoryBrowser".
//
// Four tabs, each a navigation stack rooted in a directory list: the
// category tree, the newest forums, a search and the most popular forums.
// The tabs bring their own navigation bars, so the stack that holds the
// directory hides its bar while the directory shows.
#pragma once

#include "platform/ui/UITabBarController.h"

namespace zd {

class CategoryTabController : public UITabBarController {
public:
    static const std::vector<std::string>& tabURLs();

    CategoryTabController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
};

} // namespace zd
