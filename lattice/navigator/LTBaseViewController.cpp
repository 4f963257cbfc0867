/*
 * Gives a screen its shared behaviour: bar styling, a snapshot of its state under memory pressure,
 * keyboard hooks, and rotation passed on to a pop-up. Two flags steer the snapshot and part of the
 * keyboard handling: one is true between appearing and disappearing, the other stays true until a
 * memory warning reaches the hidden screen. Keyboard notifications arrive only while observation
 * tokens are held. A subclass that overrides the appearance methods must call these, or the flags
 * go stale.
 */
#include "lattice/navigator/LTBaseViewController.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/ui/UIApplication.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIView.h"

namespace zd {

LTBaseViewController::LTBaseViewController() = default;

LTBaseViewController::LTBaseViewController(const std::string& nibName, const std::string& bundle)
    : UIViewController(nibName, bundle) {}

LTBaseViewController::~LTBaseViewController() {
    lt::unsetCommonProperties(*this);
    keyboardObservers_.clear();
}

void LTBaseViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    isViewAppearing_ = true;
    hasViewAppeared_ = true;
    // The flags are set before this return, so they are right under a pop-up too; only the bars
    // are then left as they are.
    if (lt::popupViewController(*this)) return;
    // The screens of a stack share one navigation bar, so the look is set again on every
    // appearance. The setters only store a value: a style changed while the screen shows is
    // applied at its next appearance.
    if (Ref<UINavigationController> navigation = navigationController()) {
        navigation->navigationBar()->setTintColor(navigationBarTintColor_);
        navigation->navigationBar()->setBarStyle(navigationBarStyle_);
    }
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setStatusBarStyle(statusBarStyle_, true);
}

void LTBaseViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    isViewAppearing_ = false;
}

void LTBaseViewController::didReceiveMemoryWarning() {
    if (hasViewAppeared_ && !isViewAppearing_) {
        // Hidden under another screen: keep what it would save in the
        // history, so it comes back as it was when its view is made again.
        Dictionary state;
        // Must run before the base class handles the warning, since that may release the view the
        // state is read from.
        persistView(state);
        frozenState_ = Value(std::move(state));
        UIViewController::didReceiveMemoryWarning();
        // Marks the snapshot as taken. A second warning while still hidden takes the other branch,
        // so the state of a view already released cannot replace it.
        hasViewAppeared_ = false;
    } else {
        UIViewController::didReceiveMemoryWarning();
    }
}

bool LTBaseViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (LTIsPad()) return true;
    if (Ref<UIViewController> popup = lt::popupViewController(*this))
        return popup->shouldAutorotateToInterfaceOrientation(orientation);
    return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void LTBaseViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                                     double duration) {
    if (Ref<UIViewController> popup = lt::popupViewController(*this))
        return popup->willAnimateRotationToInterfaceOrientation(orientation, duration);
    UIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void LTBaseViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    if (Ref<UIViewController> popup = lt::popupViewController(*this))
        return popup->didRotateFromInterfaceOrientation(from);
    UIViewController::didRotateFromInterfaceOrientation(from);
}

Ref<UIView> LTBaseViewController::rotatingHeaderView() {
    if (Ref<UIViewController> popup = lt::popupViewController(*this)) return popup->rotatingHeaderView();
    return UIViewController::rotatingHeaderView();
}

Ref<UIView> LTBaseViewController::rotatingFooterView() {
    if (Ref<UIViewController> popup = lt::popupViewController(*this)) return popup->rotatingFooterView();
    return UIViewController::rotatingFooterView();
}

// ---- The keyboard ------------------------------------------------------------------

void LTBaseViewController::setAutoresizesForKeyboard(bool autoresizes) {
    // The held tokens are themselves the on/off state. Asking for the state already in force must
    // do nothing: observing twice would run each handler twice per notification.
    if (autoresizes == autoresizesForKeyboard()) return;
    if (!autoresizes) {
        keyboardObservers_.clear();
        return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The tokens live in this controller, so a callback never outlives it.
    auto on = [&](const char* name, void (LTBaseViewController::*handler)(const Notification&)) {
        keyboardObservers_.push_back(center.observe(name, [this, handler](const Notification& n) { (this->*handler)(n); }));
    };
    on(UIKeyboardWillShowNotification, &LTBaseViewController::keyboardWillShow);
    on(UIKeyboardWillHideNotification, &LTBaseViewController::keyboardWillHide);
    on(UIKeyboardDidShowNotification, &LTBaseViewController::keyboardDidShow);
    on(UIKeyboardDidHideNotification, &LTBaseViewController::keyboardDidHide);
}

// Only the height changes: a keyboard 216 high gives 166 inside a tab bar controller, with the
// origin and width as sent.
CGRect LTBaseViewController::keyboardBounds(const Notification& notification) {
    CGRect bounds = CGRectFromString(notification.userInfo[UIKeyboardBoundsUserInfoKey].string());
    // Inside a tab bar controller the tab bar takes that much of the
    // keyboard's height from the screen already.
    if (tabBarController()) bounds.size.height -= TabBarKeyboardAdjustment;
    return bounds;
}

void LTBaseViewController::keyboardWillShow(const Notification& notification) {
    if (isViewAppearing_) resizeForKeyboard(notification, true);
}

void LTBaseViewController::keyboardDidHide(const Notification& notification) {
    if (isViewAppearing_) resizeForKeyboard(notification, false);
}

// Runs whether or not the screen is showing, unlike the will-show and did-hide handlers, and
// always reports an animation. An override that must do nothing while hidden checks
// isViewAppearing() itself.
void LTBaseViewController::keyboardDidShow(const Notification& notification) {
    keyboardDidAppear(true, keyboardBounds(notification));
}

void LTBaseViewController::keyboardWillHide(const Notification& notification) {
    keyboardWillDisappear(true, keyboardBounds(notification));
}

void LTBaseViewController::resizeForKeyboard(const Notification& notification, bool appearing) {
    CGPoint begin = CGPointFromString(notification.userInfo[UIKeyboardCenterBeginUserInfoKey].string());
    CGPoint end = CGPointFromString(notification.userInfo[UIKeyboardCenterEndUserInfoKey].string());
    // Only vertical movement counts: a centre going from (480, 372) to (160, 372) keeps its y, so
    // the hook is told that nothing is animated.
    bool animated = begin.y != end.y;
    if (animated) {
        UIView::beginAnimations();
        UIView::setAnimationDuration(ltkDefaultTransitionDuration);
    }
    CGRect bounds = keyboardBounds(notification);
    // The hook runs between begin and commit, so the view changes it makes take part in the
    // animation.
    if (appearing)
        keyboardWillAppear(animated, bounds);
    else
        keyboardDidDisappear(animated, bounds);
    if (animated) UIView::commitAnimations();
}

} // namespace zd
