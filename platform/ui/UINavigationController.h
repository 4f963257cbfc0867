// UINavigationController: a stack of controllers with a navigation bar.
//
// The top controller's view fills the space between the navigation bar and
// the toolbar (hidden unless asked for). Pushing slides the new screen in
// from the right, popping slides it back out; the bar's items follow the
// stack, so its back button pops. While the controller is on screen the
// children hear of appearing in the platform's order: the leaving screen's
// will-disappear, the arriving screen's will-appear, then the two
// did-callbacks once the slide has ended.
#pragma once

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <vector>

namespace zd {

class UINavigationController;
class UIToolbar;

// Every message is optional.
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(UINavigationController&,
                                                                   const Ref<UIViewController>&, bool) {}
    virtual void navigationControllerDidShowViewControllerAnimated(UINavigationController&,
                                                                  const Ref<UIViewController>&, bool) {}
};

class UINavigationController : public UIViewController, public UINavigationBarDelegate {
public:
    UINavigationController();
    explicit UINavigationController(const Ref<UIViewController>& rootViewController);
    ~UINavigationController() override;

    Weak<UINavigationControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UINavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<Ref<UIViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers) {
        setViewControllers(std::move(controllers), false);
    }
    void setViewControllers(std::vector<Ref<UIViewController>> controllers, bool animated);
    Ref<UIViewController> topViewController() const;
    // The modal controller over the top one, or the top one.
    Ref<UIViewController> visibleViewController() const;

    virtual void pushViewController(const Ref<UIViewController>& controller, bool animated);
    virtual Ref<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<Ref<UIViewController>> popToViewController(const Ref<UIViewController>& controller, bool animated);
    std::vector<Ref<UIViewController>> popToRootViewControllerAnimated(bool animated);

    const Ref<UINavigationBar>& navigationBar();
    const Ref<UIToolbar>& toolbar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
    void setNavigationBarHidden(bool hidden, bool animated);
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden) { setToolbarHidden(hidden, false); }
    void setToolbarHidden(bool hidden, bool animated);

    // The top controller decides.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void loadView() override;
    void viewDidLoad() override;
    std::vector<Ref<UIViewController>> visibleChildViewControllers() const override;

    // A child changed its toolbar items.
    void childToolbarItemsChanged(UIViewController& child, bool animated);
    // The rectangle a controller's view fills, in this view: between the
    // bars, but under a translucent bar, and under both bars for a screen
    // that wants full-screen layout.
    CGRect contentFrame(const UIViewController* controller) const;
    // Places bars and the top view again (after a resize or bar change).
    void layoutContent();

    bool navigationBarShouldPopItem(UINavigationBar& bar, const Ref<UINavigationItem>& item) override;

private:
    enum class Motion { None, Push, Pop };
    // Replaces the stack and shows its top, with the appearance calls when
    // on screen.
    void transition(std::vector<Ref<UIViewController>> stack, Motion motion, bool animated);
    void adopt(const Ref<UIViewController>& controller);
    void release(const Ref<UIViewController>& controller);
    void finishPendingTransition();
    void syncBars(bool animated);

    Weak<UINavigationControllerDelegate> delegate_;
    std::vector<Ref<UIViewController>> stack_;
    Ref<UIViewController> shown_;
    Ref<UINavigationBar> navigationBar_;
    Ref<UIToolbar> toolbar_;
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
    std::function<void()> pendingEnd_;
};

} // namespace zd
