// AKViewController: the base of the screens an ad opens over the application.
//
// A screen presents itself modally and keeps itself alive until it is
// relinquished (its Done or close button, the page's "close"). The first
// screen of a stack tells the ad's delegates that a screen comes and goes,
// hides the status bar and keeps the device awake while shown, and restores
// both afterwards; a screen opened from a screen is presented from it and
// reports nothing. Every screen tells every ad in the process, through two
// notifications, so that banners pause their refresh timers meanwhile.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <string_view>

namespace zd {

class AKDelegateManager;
class UIWebView;

inline constexpr const char* AKViewControllerWillPresentFullScreen = "AKViewControllerWillPresentFullScreen";
inline constexpr const char* AKViewControllerDidRelinquishFullScreen = "AKViewControllerDidRelinquishFullScreen";
inline constexpr const char* kAKSupportedOrientationsKey = "supportedorientations";

class AKViewController : public UIViewController {
public:
    // Orientation codes.
    enum : std::int32_t { OrientationAny = 1, OrientationPortrait = 2, OrientationLandscape = 3 };

    AKViewController();
    ~AKViewController() override;

    // "any", "portrait", "landscape"; 0 for anything else.
    static std::int32_t orientationFromString(std::string_view text);

    void presentFromViewController(const Ref<UIViewController>& controller);
    void presentSelfFrom(const Ref<UIViewController>& controller);
    virtual void relinquishScreen();
    // Whether this screen is the first of its stack (not opened by a screen).
    bool isFirstAdViewController() const;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::int32_t supportedOrientations() const { return supportedOrientations_; }
    // 0 is ignored.
    void setSupportedOrientations(std::int32_t code);
    Ref<UIWebView> openingWebView() const { return openingWebView_.lock(); }
    void setOpeningWebView(const Ref<UIWebView>& webView) { openingWebView_ = webView; }
    // Made on first read when none was given.
    const Ref<AKDelegateManager>& delegateManager();
    void setDelegateManager(Ref<AKDelegateManager> manager) { delegateManager_ = std::move(manager); }
    bool interactingWithParent() const { return interactingWithParent_; }
    bool statusBarWasHidden() const { return statusBarWasHidden_; }

protected:
    // Observing needs a reference to the screen: the first presentation
    // or the first view starts it.
    void observeSettings();

private:
    bool firstStackScreen_ = true;
    std::int32_t supportedOrientations_ = OrientationAny;
    Weak<UIWebView> openingWebView_;
    Ref<AKDelegateManager> delegateManager_;
    bool statusBarWasHidden_ = false;
    bool publisherIdleTimerDisabled_ = false;
    bool appClosing_ = false;
    bool interactingWithParent_ = false;
    bool observing_ = false;
    bool reportedPresent_ = false;
    Ref<AKViewController> selfRetain_;
};

} // namespace zd
