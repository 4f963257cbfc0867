// UITabBarController: switches between controllers with a tab bar.
//
// The selected controller's view fills the space above the tab bar. With
// more than five controllers the bar shows the first four and a "More" tab,
// whose navigation controller lists the rest; choosing one there pushes it
// (a navigation controller lends its screens to the More stack until another
// tab is chosen). The tab bar hides while a screen that asked for it
// (hidesBottomBarWhenPushed) is pushed in the selected stack. The delegate
// may refuse a selection and hears of each one.
#pragma once

#include "platform/ui/UITabBar.h"
#include "platform/ui/UIViewController.h"

#include <vector>

namespace zd {

class UINavigationController;
class UITabBarController;

// Every message is optional.
class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController&, const Ref<UIViewController>&) {
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(UITabBarController&, const Ref<UIViewController>&) {}
    virtual void tabBarControllerWillBeginCustomizingViewControllers(UITabBarController&,
                                                                     const std::vector<Ref<UIViewController>>&) {}
    virtual void tabBarControllerWillEndCustomizingViewControllersChanged(UITabBarController&,
                                                                          const std::vector<Ref<UIViewController>>&,
                                                                          bool /*changed*/) {}
    virtual void tabBarControllerDidEndCustomizingViewControllersChanged(UITabBarController&,
                                                                         const std::vector<Ref<UIViewController>>&,
                                                                         bool /*changed*/) {}
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
public:
    static constexpr size_t maximumVisibleTabs = 5;

    UITabBarController();
    ~UITabBarController() override;

    Weak<UITabBarControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UITabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<Ref<UIViewController>>& viewControllers() const { return controllers_; }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers) {
        setViewControllers(std::move(controllers), false);
    }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers, bool animated);

    // The chosen controller (also when it is reached through More).
    Ref<UIViewController> selectedViewController() const { return selected_; }
    void setSelectedViewController(const Ref<UIViewController>& controller);
    // Index in viewControllers(); npos when none or when More itself shows.
    size_t selectedIndex() const;
    void setSelectedIndex(size_t index);

    const Ref<UITabBar>& tabBar();
    const Ref<UINavigationController>& moreNavigationController();
    // The controllers the user may move in the More list's editor.
    const std::vector<Ref<UIViewController>>& customizableViewControllers() const { return customizable_; }
    void setCustomizableViewControllers(std::vector<Ref<UIViewController>> controllers) {
        customizable_ = std::move(controllers);
    }
    // Moves a tab to a new place, as the More list's editor does, and tells
    // the delegate as the editor does when it closes.
    void moveViewController(size_t from, size_t to);

    // Every controller must allow the orientation.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void loadView() override;
    void viewDidLoad() override;
    std::vector<Ref<UIViewController>> visibleChildViewControllers() const override;

    void tabBarDidSelectItem(UITabBar& bar, const Ref<UITabBarItem>& item) override;

    // A child navigation controller's stack changed.
    void childStackChanged(UINavigationController& child, bool animated);
    // The controller whose view shows: the selected one, or the More stack.
    Ref<UIViewController> displayedViewController() const;
    bool isTabBarHidden() const { return tabBarHidden_; }
    void layoutContent();

private:
    bool usesMore() const { return controllers_.size() > maximumVisibleTabs; }
    bool isInMore(const Ref<UIViewController>& controller) const;
    void rebuildTabs();
    void display(const Ref<UIViewController>& controller);
    void returnBorrowedScreens();
    void updateTabBarVisibility(bool animated);
    void selectFromMoreList(size_t index);
    // The More list's editor: tiles of the customizable tabs to drag onto the bar.
    void beginCustomizing();
    void endCustomizing();
    void dropTab(size_t tile, CGPoint windowPoint);

    Weak<UITabBarControllerDelegate> delegate_;
    std::vector<Ref<UIViewController>> controllers_;
    std::vector<Ref<UIViewController>> customizable_;
    Ref<UIView> editor_;
    Ref<UIViewController> selected_;
    Ref<UIViewController> displayed_;
    Ref<UITabBar> tabBar_;
    Ref<UINavigationController> more_;
    Ref<UIViewController> moreList_;
    Ref<UITabBarItem> moreItem_;
    // A navigation controller whose screens the More stack holds for now.
    Ref<UINavigationController> lender_;
    Ref<UIViewController> lentRoot_;
    bool tabBarHidden_ = false;
};

} // namespace zd
