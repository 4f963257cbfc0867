// UIViewController: one screen's worth of views and the logic behind them.
//
// A controller makes its view on first use (loadView, then viewDidLoad) and
// may let it go on a memory warning while it is off screen (viewDidUnload).
// Containers (navigation and tab bar controllers) own their children and
// tell them when they appear and disappear, in the platform's order; a
// controller placed directly in a window is told by the window. Any
// controller can present another modally over the whole screen; a
// controller on its way out ignores a second close, while the one that
// presented it can close itself meanwhile; presented again on its way out,
// it stays presented when the earlier dismissal ends.
// Rotation callbacks reach the controller in the window and, through it, the
// visible children; a controller that was not shown when the interface
// turned (under another screen, or in a tab not chosen) hears of the turn
// just before it appears again.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/UIResponder.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIBarButtonItem;
class UINavigationController;
class UISearchDisplayController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIView;

class UIViewController : public UIResponder {
public:
    UIViewController();
    // Interface files do not exist here: the name and bundle are ignored and
    // the view is made by loadView.
    UIViewController(const std::string& nibName, const std::string& bundle);
    ~UIViewController() override;

    // Every controller alive, in creation order.
    static std::vector<Ref<UIViewController>> allControllers();

    // The view, made on first use.
    const Ref<UIView>& view();
    void setView(const Ref<UIView>& view);
    bool isViewLoaded() const { return view_ != nullptr; }
    // Makes a plain view of the application frame's size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}

    // Appearance; the defaults do nothing.
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Whether the view is (becoming) visible, by the calls so far.
    bool isAppearing() const { return appearance_ == Appearance::Appearing; }
    bool isVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    // Rotation. By default only portrait is allowed.
    UIInterfaceOrientation interfaceOrientation() const;
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation from);
    virtual Ref<UIView> rotatingHeaderView();
    virtual Ref<UIView> rotatingFooterView();

    // Lets the view go when it is not in a window.
    virtual void didReceiveMemoryWarning();

    // Titles and bar items.
    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& title);
    const Ref<UINavigationItem>& navigationItem();
    const Ref<UITabBarItem>& tabBarItem();
    void setTabBarItem(const Ref<UITabBarItem>& item) { tabBarItem_ = item; }
    const std::vector<Ref<UIBarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<Ref<UIBarButtonItem>> items) { setToolbarItems(std::move(items), false); }
    void setToolbarItems(std::vector<Ref<UIBarButtonItem>> items, bool animated);
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool wants) { wantsFullScreenLayout_ = wants; }
    CGSize contentSizeForViewInPopover() const { return contentSizeForViewInPopover_; }
    void setContentSizeForViewInPopover(CGSize size) { contentSizeForViewInPopover_ = size; }

    // The search display made with this controller as its contents
    // controller, if any; not retained (the search display clears it when
    // it goes).
    UISearchDisplayController* searchDisplayController() const { return searchDisplayController_; }
    void setSearchDisplayController(UISearchDisplayController* controller) { searchDisplayController_ = controller; }

    // Editing; the edit button item toggles it.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    Ref<UIBarButtonItem> editButtonItem();

    // Containment.
    // The container holding this controller, or the one that presented it.
    Ref<UIViewController> parentViewController() const;
    Ref<UINavigationController> navigationController() const;
    Ref<UITabBarController> tabBarController() const;
    // The controller shown over this one's screen: presented by this
    // controller or by the container around it.
    Ref<UIViewController> modalViewController() const;
    // The controller that presented this one, if any.
    Ref<UIViewController> presentingViewController() const;
    // Whether this controller (or the container it is in) was dismissed and
    // is still leaving the screen: a second close asked of it meanwhile is
    // the same one, and its buttons have nothing left to close.
    bool isBeingDismissed() const;

    // Modal presentation, over the whole window.
    UIModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { modalTransitionStyle_ = style; }
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalPresentationStyle_ = style; }
    void presentModalViewController(const Ref<UIViewController>& controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);

    Ref<UIResponder> nextResponder() const override;
    Ref<UIWindow> responderWindow() const override;

    // --- For containers and the framework --------------------------------------

    // Appearance transitions: begin calls viewWill(Dis)Appear, end calls
    // viewDid(Dis)Appear; both pass on to the visible children. Calls that
    // would repeat the current state are ignored.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    // The children that appear and rotate with this controller.
    virtual std::vector<Ref<UIViewController>> visibleChildViewControllers() const { return {}; }
    // Set by containers when they take or release a child.
    void setContainerParent(UIViewController* parent) { containerParent_ = parent; }
    UIViewController* containerParent() const { return containerParent_; }

    // Rotation, called on the controller in the key window; passes the
    // calls on to the visible children and the modal controller.
    void dispatchWillRotate(UIInterfaceOrientation orientation, double duration);
    void dispatchWillAnimateRotation(UIInterfaceOrientation orientation, double duration);
    void dispatchDidRotate(UIInterfaceOrientation from);
    // Turns and sizes the view (and any modal view over it) for the
    // orientation, as a controller placed in a window.
    void layoutForInterfaceOrientation(UIInterfaceOrientation orientation);
    // The frame a controller placed in a window gets: the application
    // frame, or the whole screen with wantsFullScreenLayout.
    CGRect windowContentFrame() const;


private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    void placeModalView(UIViewController& modal);
    void finishDismissal(const Ref<UIViewController>& modal, bool animated);
    // A screen that lay under another (or in a tab not shown) while the
    // interface turned hears of the turn when it shows again, so that it is
    // laid out as if it had been opened in that orientation.
    void catchUpWithTurn();
    UIViewController* outermostContainer();

    Ref<UIView> view_;
    UISearchDisplayController* searchDisplayController_ = nullptr;
    std::string title_;
    Ref<UINavigationItem> navigationItem_;
    Ref<UITabBarItem> tabBarItem_;
    Ref<UIBarButtonItem> editButtonItem_;
    std::vector<Ref<UIBarButtonItem>> toolbarItems_;
    UIViewController* containerParent_ = nullptr;
    Weak<UIViewController> presenting_;
    Ref<UIViewController> modal_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool hidesBottomBarWhenPushed_ = false;
    bool wantsFullScreenLayout_ = false;
    bool editing_ = false;
    bool modalTransitionRunning_ = false;
    // Dismissed and its view still leaving the screen.
    bool beingDismissed_ = false;
    // Its modals dismissed but still leaving.
    std::vector<Weak<UIViewController>> leavingModals_;
    // The orientation the view was last laid out for: at its loading, on a
    // turn it heard of, or when it last appeared.
    std::optional<UIInterfaceOrientation> laidOutFor_;
    CGSize contentSizeForViewInPopover_{320, 1100};
    UIModalTransitionStyle modalTransitionStyle_ = UIModalTransitionStyleCoverVertical;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
};

} // namespace zd
