// LTViewController: the plain screen most screens derive from.
//
// It makes a view of the navigation frame (or the whole screen) in the
// style sheet's background colour, tints the navigation bar with the style
// sheet's colour, and holds the cached loader's main queue while it
// animates in, so images and data load once the screen is still. It can
// carry a search display whose results another controller shows
// (searchViewController), and cancels the loads it asked for when it goes.
#pragma once

#include "lattice/navigator/LTNavigatorViewController.h"

namespace zd {

class UISearchDisplayController;

class LTViewController : public LTNavigatorViewController {
public:
    LTViewController();
    LTViewController(const std::string& nibName, const std::string& bundle);
    ~LTViewController() override;

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The controller showing the search display's results, or null.
    const Ref<UIViewController>& searchViewController() const { return searchViewController_; }
    // Null takes the search display away.
    void setSearchViewController(const Ref<UIViewController>& controller);
    const Ref<UISearchDisplayController>& searchDisplay() const { return searchDisplay_; }

    // Drops at once what is left of controllers that have gone.
    static void doGarbageCollection();

private:
    Ref<UISearchDisplayController> searchDisplay_;
    Ref<UIViewController> searchViewController_;
};

} // namespace zd
