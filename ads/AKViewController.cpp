/*
 * Presents an ad's screen modally, keeps it alive while it is up, and undoes its effects on the
 * application when it goes. presentFromViewController takes a reference to the screen itself and,
 * for the first screen of a stack, tells the delegates and saves the status bar and idle timer
 * state. relinquishScreen drops that reference and restores the saved state, so it does nothing
 * without a presentation before it. Touches are off from presentation until viewDidAppear.
 */
#include "ads/AKViewController.h"

#include "ads/AKDelegateManager.h"
#include "ads/AKNotificationCenter.h"
#include "ads/AKStatistics.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace zd {

AKViewController::AKViewController() {
    setModalTransitionStyle(UIModalTransitionStyleCoverVertical);
}

// The delegates hear didDismissScreen here, when the last reference goes, and not in
// relinquishScreen. Only a first screen that was presented sets reportedPresent_. The field is
// read directly because delegateManager() would make a manager during destruction.
AKViewController::~AKViewController() {
    cancelPreviousPerformRequestsWithTarget(this);
    if (reportedPresent_ && delegateManager_) delegateManager_->didDismissScreen();
    AKNotificationCenter::defaultCenter().removeObserver(this);
}

// The match is case-sensitive. The 0 for unknown text pairs with setSupportedOrientations, which
// ignores it, so a misspelt setting leaves the earlier choice standing.
std::int32_t AKViewController::orientationFromString(std::string_view text) {
    if (text == "any") return OrientationAny;
    if (text == "portrait") return OrientationPortrait;
    if (text == "landscape") return OrientationLandscape;
    return 0;
}

void AKViewController::setSupportedOrientations(std::int32_t code) {
    if (code != 0) supportedOrientations_ = code;
}

const Ref<AKDelegateManager>& AKViewController::delegateManager() {
    if (!delegateManager_) delegateManager_ = make<AKDelegateManager>();
    return delegateManager_;
}

// Registers once, however often it is called. The block holds the screen weakly, so the
// registration's block does not keep a relinquished screen alive.
void AKViewController::observeSettings() {
    if (observing_) return;
    observing_ = true;
    const Ref<UIView>& screenView = view();
    // The page of this screen sets its orientations with "settings".
    AKNotificationCenter::defaultCenter().addObserver(
        self<AKViewController>(), "settings",
        [weak = weakSelf<AKViewController>()](const Notification& notification) {
            Ref<AKViewController> screen = weak.lock();
            if (!screen) return;
            // A page may send a word or a code: "landscape" and 3 have the same effect. A value of
            // another type changes nothing.
            const Value& code = notification.userInfo[kAKSupportedOrientationsKey];
            if (code.isString()) screen->setSupportedOrientations(orientationFromString(code.string()));
            else if (code.isNumber()) screen->setSupportedOrientations(code.intValue());
        },
        screenView);
}

void AKViewController::loadView() {
    UIViewController::loadView();
    const Ref<UIView>& screenView = view();
    screenView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    screenView->setOpaque(true);
    screenView->setBackgroundColor(UIColor::blackColor());
    screenView->setClipsToBounds(true);
}

// Looks at the parent as it is now, while firstStackScreen_ keeps what was decided at
// presentation.
bool AKViewController::isFirstAdViewController() const { return !cast<AKViewController>(parentViewController()); }

void AKViewController::presentFromViewController(const Ref<UIViewController>& controller) {
    if (!controller) {
        zlog("<Ads> No UIViewController supplied to the ad.  Cannot continue.");
        return;
    }
    observeSettings();
    view()->setUserInteractionEnabled(false);
    // A deliberate cycle: the screen owns itself until relinquishScreen moves this reference out.
    selfRetain_ = self<AKViewController>();
    NotificationCenter::defaultCenter().post(AKViewControllerWillPresentFullScreen, self<AKViewController>());
    // A screen opened from a screen leaves the status bar and idle timer alone, since the first
    // screen of the stack has already saved and changed them.
    if (cast<AKViewController>(controller)) {
        firstStackScreen_ = false;
        interactingWithParent_ = false;
        controller->presentModalViewController(self<AKViewController>(), true);
        return;
    }
    firstStackScreen_ = true;
    interactingWithParent_ = true;
    reportedPresent_ = true;
    delegateManager()->willPresentScreen();
    if (UIApplication* application = UIApplication::sharedApplicationPointer();
        application && modalPresentationStyle() == UIModalPresentationFullScreen) {
        // Both values are saved before they are changed. If the application had already disabled
        // the idle timer, true is saved and relinquishScreen puts true back.
        statusBarWasHidden_ = application->isStatusBarHidden();
        if (!statusBarWasHidden_) application->setStatusBarHidden(true);
        publisherIdleTimerDisabled_ = application->isIdleTimerDisabled();
        application->setIdleTimerDisabled(true);
    }
    presentSelfFrom(controller);
}

// Prefers the topmost modal screen of the key window: if the root shows A and A shows B, this
// screen is presented from B. The controller passed in serves only when there is no key window or
// it has no content controller.
void AKViewController::presentSelfFrom(const Ref<UIViewController>& controller) {
    Ref<UIViewController> root;
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        if (Ref<UIWindow> window = application->keyWindow()) root = window->contentViewController();
    if (root) {
        // Over whatever the window shows already.
        while (Ref<UIViewController> shown = root->modalViewController()) root = shown;
        root->presentModalViewController(self<AKViewController>(), true);
        return;
    }
    controller->presentModalViewController(self<AKViewController>(), true);
    // On this path viewDidAppear is also called by hand. If it has already run, touches are on and
    // the second call returns at once.
    performAfterDelay(this, 0.6, [weak = weakSelf<AKViewController>()] {
        if (auto screen = weak.lock()) screen->viewDidAppear(true);
    });
}

// Disabled touches mark a presentation whose appearance has not been handled yet, so repeated
// calls are dropped until touches are turned off again.
void AKViewController::viewDidAppear(bool animated) {
    if (!isViewLoaded() || view()->isUserInteractionEnabled()) return;
    UIViewController::viewDidAppear(animated);
    view()->setUserInteractionEnabled(true);
    if (firstStackScreen_) interactingWithParent_ = false;
}

void AKViewController::relinquishScreen() {
    if (!selfRetain_) return;
    // Moving the reference out makes a second call return early, for example when the close button
    // and the page's "close" both arrive. The local copy keeps the screen alive to the end of this
    // method.
    Ref<AKViewController> keep = std::move(selfRetain_);
    view()->setUserInteractionEnabled(false);
    Ref<UIViewController> parent = presentingViewController();
    if (!parent) parent = parentViewController();
    if (firstStackScreen_) {
        interactingWithParent_ = true;
        delegateManager()->willDismissScreen();
        if (UIApplication* application = UIApplication::sharedApplicationPointer();
            application && modalPresentationStyle() == UIModalPresentationFullScreen) {
            // Undone under the same full screen condition as the change. A status bar that was
            // hidden before the presentation stays hidden.
            if (!statusBarWasHidden_) application->setStatusBarHidden(false);
            application->setIdleTimerDisabled(publisherIdleTimerDisabled_);
        }
    } else {
        interactingWithParent_ = false;
    }
    if (parent) parent->dismissModalViewControllerAnimated(true);
    NotificationCenter::defaultCenter().post(AKViewControllerDidRelinquishFullScreen, keep);
}

void AKViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    statistics.endTimingNamed("plpd");
    statistics.endTimingNamed("pcl");
    if (firstStackScreen_) interactingWithParent_ = false;
}

bool AKViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    const bool portrait =
        orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
    // Codes other than 2 and 3 fall through to true, so they allow every orientation.
    if (supportedOrientations_ == OrientationPortrait) return portrait;
    if (supportedOrientations_ == OrientationLandscape) return !portrait;
    return true;
}

} // namespace zd
