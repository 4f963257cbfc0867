// LTBaseNavigator: the one object through which every screen is opened.
//
// A caller describes what to open with an LTURLAction; the navigator hands
// addresses of other applications to the system, completes relative
// addresses, lets its delegate veto or rewrite the address, gets the
// controller from its URL map, restores saved state into it, works out the
// parent it is shown under, and presents it: as the window's root, pushed
// on a navigation controller, selected in a tab bar, or modally inside a
// navigation controller. A screen already on show is brought to the front
// rather than shown twice. It also saves the chain of open screens into the
// user defaults when the application leaves the foreground (persistence
// mode other than 0) and opens them again at launch.
//
// Opening reports nothing: a path the map cannot resolve gives null and
// leaves the screens as they were. Main thread only.
#pragma once

#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class LTNavigatorDelegate;
class LTURLMap;
class UINavigationController;
class UIViewController;
class UIWindow;
class UserDefaults;

class LTBaseNavigator : public Object {
public:
    // User-defaults keys of the saved history and the keys of an entry.
    static constexpr const char* HistoryKey = "LTNavigatorHistory";
    static constexpr const char* HistoryTimeKey = "LTNavigatorHistoryTime";
    static constexpr const char* HistoryImportantKey = "LTNavigatorHistoryImportant";
    static constexpr const char* NavigatorURLKey = "__navigatorURL__";
    static constexpr const char* ImportantKey = "__important__";
    static constexpr const char* HideNavigationBarKey = "__hide_navbar_when_pushed__";

    LTBaseNavigator();
    ~LTBaseNavigator() override;

    // The global navigator; setting one replaces (and lets go of) the old.
    static Ref<LTBaseNavigator> globalNavigator();
    static void setGlobalNavigator(Ref<LTBaseNavigator> navigator);

    const Ref<LTURLMap>& URLMap() const { return URLMap_; }

    // ---- Opening
    // The controller opened, or null.
    Ref<UIViewController> openURLAction(const Ref<LTURLAction>& action);
    // Opens each in turn, not animated; the last result.
    Ref<UIViewController> openURLs(const std::vector<std::string>& URLs);
    // The top screen's URL; setting it opens that path, animated.
    std::string URL();
    void setURL(const std::string& URL);
    // The action being opened, while it is (screens read its query objects).
    const Ref<LTURLAction>& openingAction() const { return openingAction_; }

    // The controller for the URL, made or found by the map; a fragment
    // ("zd://post/5#edit") calls its URL action on the open screen.
    Ref<UIViewController> viewControllerForURL(std::string_view URL, const Dictionary* query = nullptr,
                                               Ref<LTURLNavigatorPattern>* pattern = nullptr);

    // ---- Presenting. True when a new controller was presented.
    bool presentControllerParentURLPathWithPatternAnimatedTransition(const Ref<UIViewController>& controller,
                                                                     const std::string& parentURLPath,
                                                                     const Ref<LTURLNavigatorPattern>& pattern,
                                                                     bool animated, int transition);
    bool presentControllerParentControllerModeAnimatedTransition(const Ref<UIViewController>& controller,
                                                                 const Ref<UIViewController>& parent,
                                                                 LTNavigationMode mode, bool animated, int transition);
    void presentModalController(const Ref<UIViewController>& controller, const Ref<UIViewController>& parent,
                                bool animated, int transition);
    Ref<UIViewController> parentForController(const Ref<UIViewController>& controller, bool isContainer,
                                              const std::string& parentURLPath);
    virtual void presentDependantController(const Ref<UIViewController>& controller,
                                            const Ref<UIViewController>& parent, LTNavigationMode mode,
                                            bool animated, int transition);

    // ---- Window and controllers
    // Adopts the key window when it is one of the normal level, else makes
    // one of the screen's size. A popup's window (an alert's, a sheet's) is
    // never adopted: it goes with its popup, and the screens would cover it.
    Ref<UIWindow> window();
    // Shows the window and makes it key, unless a popup above it holds the
    // keys (an alert shown before the first screen): that popup stays on
    // top and gives the keys to the window when it goes.
    void showWindow();
    void setWindow(Ref<UIWindow> window) { window_ = std::move(window); }
    const Ref<UIViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(const Ref<UIViewController>& controller);
    // The screen the user sees: down through modal controllers and the
    // visible child of each container.
    Ref<UIViewController> visibleViewController();
    // The screen new ones open on: down through pop-ups that may be top,
    // modal controllers and top children.
    Ref<UIViewController> topViewController();
    Ref<UIViewController> frontViewController();
    Ref<UINavigationController> frontNavigationController();
    static Ref<UIViewController> frontViewControllerForController(const Ref<UIViewController>& controller);
    // The root leaves the window and the map forgets its kept screens.
    void removeAllViewControllers();

    // ---- Delays: screens made while one runs hear delayDidEnd at its end.
    void beginDelay();
    void endDelay();
    void cancelDelay();
    bool isDelayed() const { return delayCount_ > 0; }

    // ---- Settings
    Weak<LTNavigatorDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<LTNavigatorDelegate> delegate) { delegate_ = std::move(delegate); }
    // 0 never saves the history; 1 saves it and restores up to the first
    // screen opened after a container; others save and restore everything.
    int persistenceMode() const { return persistenceMode_; }
    void setPersistenceMode(int mode) { persistenceMode_ = mode; }
    // Seconds after which an unimportant saved history is not restored; 0 never.
    double persistenceExpirationAge() const { return persistenceExpirationAge_; }
    void setPersistenceExpirationAge(double seconds) { persistenceExpirationAge_ = seconds; }
    bool supportsShakeToReload() const { return supportsShakeToReload_; }
    void setSupportsShakeToReload(bool supports) { supportsShakeToReload_ = supports; }
    // URLs no pattern maps go to the system instead of nowhere.
    bool opensExternalURLs() const { return opensExternalURLs_; }
    void setOpensExternalURLs(bool opens) { opensExternalURLs_ = opens; }
    // Read by the web screen, which then offers no "Copy Link".
    bool hideCopyLink() const { return hideCopyLink_; }
    void setHideCopyLink(bool hide) { hideCopyLink_ = hide; }
    // Where the history is saved; the standard defaults unless set.
    UserDefaults& defaults() const;
    void setDefaults(Ref<UserDefaults> defaults) { defaults_ = std::move(defaults); }

    // Hands a URL to the system: only http, https, mailto and tel leave
    // the application; anything else is refused with a log line.
    static bool openExternalURL(const std::string& URL);

    // ---- History
    void persistViewControllers();
    // The last controller opened, or null.
    Ref<UIViewController> restoreViewControllers();
    // Appends the controller's entry and its children's.
    void persistController(const Ref<UIViewController>& controller, Array& path);
    void resetDefaults();
    // The controller's path of keys inside its containers ("2" for the third
    // screen of a navigation stack), or nullopt for no controller.
    std::optional<std::string> pathForObject(const Ref<Object>& object);
    Ref<UIViewController> objectForPath(const std::string& path);

    // Saves the history when persistence is on (background, termination).
    void applicationWillLeaveForeground();

    virtual void didRestoreController(const Ref<UIViewController>& controller) { (void)controller; }
    virtual Ref<UIViewController> getVisibleChildController(UIViewController& controller);

protected:
    virtual Ref<UINavigationController> makeNavigationController();
    virtual Ref<UIWindow> makeWindow(CGRect frame);

private:
    Ref<UIViewController> presentRoot(const Ref<UIViewController>& controller);

    Ref<LTURLMap> URLMap_;
    Ref<UIWindow> window_;
    Ref<UIViewController> rootViewController_;
    std::vector<Ref<UIViewController>> delayedControllers_;
    int persistenceMode_ = 0;
    double persistenceExpirationAge_ = 0;
    std::uint8_t delayCount_ = 0;
    bool supportsShakeToReload_ = false;
    bool opensExternalURLs_ = false;
    bool hideCopyLink_ = false;
    Weak<LTNavigatorDelegate> delegate_;
    Ref<UserDefaults> defaults_;
    Ref<LTURLAction> openingAction_;
    std::vector<ObservationToken> lifecycleObservers_;
};

} // namespace zd
