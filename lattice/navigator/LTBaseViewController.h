// LTBaseViewController: the base of every screen of the system.
//
// It styles the navigation and status bars as the screen appears, tracks
// whether the screen is appearing and has appeared, keeps its saved state
// (frozenState) when a memory warning unloads it while hidden, turns the
// keyboard's notifications into four hooks with the keyboard rectangle
// (only while asked to: setAutoresizesForKeyboard), and hands rotation to a
// pop-up shown over it. It answers the navigator's containment questions
// as a plain screen, and removes its side properties when freed.
#pragma once

#include "lattice/navigator/LTControllerContainment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIViewController.h"

#include <vector>

namespace zd {

class UIColor;

class LTBaseViewController : public UIViewController, public LTControllerContainment {
public:
    // The keyboard is this much lower over a tab bar.
    static constexpr CGFloat TabBarKeyboardAdjustment = 50;

    LTBaseViewController();
    LTBaseViewController(const std::string& nibName, const std::string& bundle);
    ~LTBaseViewController() override;

    Value frozenState() const override { return frozenState_; }
    void setFrozenState(Value state) override { frozenState_ = std::move(state); }
    UIBarStyle navigationBarStyle() const { return navigationBarStyle_; }
    void setNavigationBarStyle(UIBarStyle style) { navigationBarStyle_ = style; }
    const Ref<UIColor>& navigationBarTintColor() const { return navigationBarTintColor_; }
    void setNavigationBarTintColor(Ref<UIColor> color) { navigationBarTintColor_ = std::move(color); }
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style) { statusBarStyle_ = style; }
    bool isViewAppearing() const { return isViewAppearing_; }
    bool hasViewAppeared() const { return hasViewAppeared_; }
    bool autoresizesForKeyboard() const { return !keyboardObservers_.empty(); }
    void setAutoresizesForKeyboard(bool autoresizes);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    Ref<UIView> rotatingHeaderView() override;
    Ref<UIView> rotatingFooterView() override;

    // The keyboard's notifications, while autoresizesForKeyboard.
    void keyboardWillShow(const Notification& notification);
    void keyboardDidShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    void keyboardDidHide(const Notification& notification);
    void resizeForKeyboard(const Notification& notification, bool appearing);

protected:
    // Hooks for screens that make room for the keyboard; empty here.
    virtual void keyboardWillAppear(bool animated, CGRect bounds) { (void)animated, (void)bounds; }
    virtual void keyboardDidAppear(bool animated, CGRect bounds) { (void)animated, (void)bounds; }
    virtual void keyboardWillDisappear(bool animated, CGRect bounds) { (void)animated, (void)bounds; }
    virtual void keyboardDidDisappear(bool animated, CGRect bounds) { (void)animated, (void)bounds; }

private:
    // The keyboard's rectangle from a notification, less what a tab bar covers.
    CGRect keyboardBounds(const Notification& notification);

    Value frozenState_;
    UIBarStyle navigationBarStyle_ = UIBarStyleDefault;
    Ref<UIColor> navigationBarTintColor_;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool isViewAppearing_ = false;
    bool hasViewAppeared_ = false;
    std::vector<ObservationToken> keyboardObservers_;
};

} // namespace zd
