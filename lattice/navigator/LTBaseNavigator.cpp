/*
 * Turns URLs into screens and puts them on show. openURLAction settles the URL with the delegate,
 * viewControllerForURL gets the screen from the URL map, and the presenting methods find a parent
 * and hand the screen to it. Opening a parent path re-enters openURLAction, so the action in
 * progress is saved and restored around each opening. The walks for the top, visible and front
 * screens start from the root controller, and the current URL is that of the top screen. Delays
 * are counted, and the screens opened during them are told when the last one ends.
 */
#include "lattice/navigator/LTBaseNavigator.h"

#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTNavigatorDelegate.h"
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLMap.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cctype>

namespace zd {

namespace {

// Never destroyed: the navigator's screens must not be torn down after the
// platform's own statics at exit.
Ref<LTBaseNavigator>& globalSlot() {
    static auto* navigator = new Ref<LTBaseNavigator>();
    return *navigator;
}

// "zd:", "http:", "mailto:": a scheme is letters, digits, "+", "-" and "."
// before the first ":", starting with a letter.
bool hasScheme(std::string_view text) {
    size_t colon = text.find(':');
    // The cast is needed because isalpha is undefined for a negative char, which a byte above 127
    // can be.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The walks below follow links the screens set; a cycle must not hang them.
constexpr int MaxDepth = 64;

// Keeps the action being opened visible to the screens it makes, also
// across the nested opening of a parent path.
class OpeningScope {
public:
    // The old action is copied before the body overwrites the slot. If opening A opens its parent
    // B, the slot holds A, then B, then A again, and at the end whatever it held before A.
    OpeningScope(Ref<LTURLAction>& slot, Ref<LTURLAction> action) : slot_(slot), previous_(slot) {
        slot_ = std::move(action);
    }
    // Being a destructor, this also restores the slot on each early return of openURLAction.
    ~OpeningScope() { slot_ = std::move(previous_); }
    // A copy would put the previous action back a second time, at the wrong moment.
    OpeningScope(const OpeningScope&) = delete;
    OpeningScope& operator=(const OpeningScope&) = delete;

private:
    Ref<LTURLAction>& slot_;
    Ref<LTURLAction> previous_;
};

} // namespace

LTBaseNavigator::LTBaseNavigator() : URLMap_(make<LTURLMap>()) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The tokens live in the navigator, so the callbacks never outlive it.
    for (const char* name : {UIApplicationWillTerminateNotification, UIApplicationDidEnterBackgroundNotification})
        lifecycleObservers_.push_back(center.observe(name, [this](const Notification&) {
            applicationWillLeaveForeground();
        }));
}

LTBaseNavigator::~LTBaseNavigator() = default;

Ref<LTBaseNavigator> LTBaseNavigator::globalNavigator() { return globalSlot(); }

void LTBaseNavigator::setGlobalNavigator(Ref<LTBaseNavigator> navigator) { globalSlot() = std::move(navigator); }

// Falls back to the standard defaults as long as the navigator has none of its own.
UserDefaults& LTBaseNavigator::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

bool LTBaseNavigator::openExternalURL(const std::string& URL) {
    std::string scheme = URL.substr(0, hasScheme(URL) ? URL.find(':') : 0);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
        zlog("Not handing a URL of the scheme \"%s\" to another application", scheme.c_str());
        return false;
    }
    UIApplication* application = UIApplication::sharedApplicationPointer();
    return application && application->openURL(URL);
}

// ---- Opening ----------------------------------------------------------------------

Ref<UIViewController> LTBaseNavigator::openURLAction(const Ref<LTURLAction>& action) {
    if (!action || action->urlPath().empty()) return nullptr;
    OpeningScope scope(openingAction_, action);

    std::string path = action->urlPath();
    std::optional<LTParsedURL> URL = LTParsedURL::parse(path);
    // Asked before the delegate is consulted: a URL that belongs to another application goes
    // straight out and gives no controller.
    if (URL && URLMap_->isOtherApplicationURL(*URL)) {
        openExternalURL(URL->absoluteString());
        return nullptr;
    }
    if (!hasScheme(path)) {
        // "#edit" acts on the screen on top; "example.com/x" is a web address.
        path = path.find('#') != std::string::npos ? this->URL() + path : "http://" + path;
        URL = LTParsedURL::parse(path);
    }
    if (!URL) {
        zlog("Not opening a URL that does not parse");
        return nullptr;
    }
    // The delegate can stop the opening in two ways, by answering false or by giving no URL. A
    // different URL replaces both the parsed form and the path, so the lookup below uses the
    // replacement.
    if (Ref<LTNavigatorDelegate> delegate = delegate_.lock()) {
        if (!delegate->navigatorShouldOpenURL(*this, *URL)) return nullptr;
        std::optional<std::string> replacement = delegate->navigatorURLToOpen(*this, *URL);
        if (!replacement) return nullptr;
        if (*replacement != URL->absoluteString()) {
            URL = LTParsedURL::parse(*replacement);
            if (!URL) return nullptr;
            path = URL->absoluteString();
        }
    }

    // This has to come before the lookup, because viewControllerForURL records a new screen for
    // the end of the delay only if one is already running.
    if (action->withDelay()) beginDelay();
    Ref<LTURLNavigatorPattern> pattern;
    const Dictionary* query = action->query() ? &*action->query() : nullptr;
    Ref<UIViewController> controller = viewControllerForURL(path, query, &pattern);
    if (!controller) {
        // Nothing else would end a delay begun for a screen that never came.
        if (action->withDelay()) cancelDelay();
        // No screen matches the URL. If external URLs are allowed, the delegate hears of it with a
        // null controller before the URL is handed over; the caller gets null either way.
        if (!opensExternalURLs_) return nullptr;
        if (Ref<LTNavigatorDelegate> delegate = delegate_.lock())
            delegate->navigatorWillOpenURLInViewController(*this, *URL, nullptr);
        openExternalURL(path);
        return nullptr;
    }
    // Saved state goes in before the screen is presented, so it does not first appear without it.
    if (action->state()) {
        lt::restoreView(*controller, *action->state());
        lt::setFrozenState(*controller, Value(*action->state()));
        didRestoreController(controller);
    }
    if (Ref<LTNavigatorDelegate> delegate = delegate_.lock())
        delegate->navigatorWillOpenURLInViewController(*this, *URL, controller.get());

    // The action's own transition wins over the pattern's: 3 on the action and 4 on the pattern
    // gives 3, and 0 on the action gives 4. With neither, it is 0.
    int transition = action->transition() ? action->transition() : pattern ? pattern->transition() : 0;
    bool presented = presentControllerParentURLPathWithPatternAnimatedTransition(
        controller, action->parentURLPath(), pattern, action->animated(), transition);
    // The delay stays open only if the screen was newly presented; a screen merely brought forward
    // cancels it here.
    if (action->withDelay() && !presented) cancelDelay();
    return controller;
}

// Opens them in order, so each one can build on the screen before it. The result is that of the
// last URL alone, and null if that one gave no screen or the list is empty.
Ref<UIViewController> LTBaseNavigator::openURLs(const std::vector<std::string>& URLs) {
    Ref<UIViewController> last;
    for (const std::string& URL : URLs) last = openURLAction(LTURLAction::actionWithURLPath(URL));
    return last;
}

std::string LTBaseNavigator::URL() {
    Ref<UIViewController> top = topViewController();
    return top ? lt::navigatorURL(*top) : std::string();
}

void LTBaseNavigator::setURL(const std::string& URL) {
    openURLAction(LTURLAction::actionWithURLPath(URL)->applyAnimated(true));
}

Ref<UIViewController> LTBaseNavigator::viewControllerForURL(std::string_view URL, const Dictionary* query,
                                                            Ref<LTURLNavigatorPattern>* pattern) {
    size_t hash = URL.rfind('#');
    if (hash == std::string_view::npos) {
        auto controller = std::dynamic_pointer_cast<UIViewController>(URLMap_->objectForURL(URL, query, pattern));
        if (!controller) return nullptr;
        // LTBaseNavigationController reads this back when the screen is popped, to find the
        // transition to reverse.
        lt::setOriginalNavigatorURL(*controller, std::string(URL));
        if (isDelayed()) delayedControllers_.push_back(controller);
        return controller;
    }
    // A fragment calls a URL action on a screen that is already open.
    std::string base(URL.substr(0, hash));
    // For the current URL the target is the screen already visible, and the map is not asked for
    // another. For a different base the map supplies the target.
    Ref<Object> target = base == this->URL() ? visibleViewController() : URLMap_->objectForURL(base, query);
    if (!target) return nullptr;
    // A controller returned by the action is the screen to present. Any other result gives back
    // the target itself, and if that is already on top, presenting it stops at the first check.
    if (auto result = std::dynamic_pointer_cast<UIViewController>(URLMap_->dispatchURL(URL, target, query)))
        return result;
    return std::dynamic_pointer_cast<UIViewController>(target);
}

// ---- Presenting ---------------------------------------------------------------------

bool LTBaseNavigator::presentControllerParentURLPathWithPatternAnimatedTransition(
    const Ref<UIViewController>& controller, const std::string& parentURLPath,
    const Ref<LTURLNavigatorPattern>& pattern, bool animated, int transition) {
    if (!controller || controller == topViewController()) return false;
    // A parent path on the action takes precedence over the one registered with the pattern.
    std::string parentURL = !parentURLPath.empty() ? parentURLPath : pattern ? pattern->parentURL() : std::string();
    Ref<UIViewController> parent = parentForController(controller, lt::canContainControllers(*controller), parentURL);
    // The parent is brought forward first, with no parent of its own and no animation, so that
    // only the new screen's arrival is seen to move.
    if (parent && parent != topViewController())
        presentControllerParentControllerModeAnimatedTransition(parent, nullptr, LTNavigationMode::None, false, 0);
    LTNavigationMode mode = pattern ? pattern->navigationMode() : LTNavigationMode::None;
    return presentControllerParentControllerModeAnimatedTransition(controller, parent, mode, animated, transition);
}

Ref<UIViewController> LTBaseNavigator::parentForController(const Ref<UIViewController>& controller,
                                                           bool isContainer, const std::string& parentURLPath) {
    // The root stands under no other screen. This test comes before the root is created, so it
    // compares with the root as it was on entry.
    if (controller == rootViewController_) return nullptr;
    // The first plain screen lands in a navigation controller.
    if (!rootViewController_ && !isContainer) setRootViewController(makeNavigationController());
    // Goes through the whole opening again for the parent path, which may in turn have a parent.
    if (!parentURLPath.empty()) return openURLAction(LTURLAction::actionWithURLPath(parentURLPath));

    Ref<UIViewController> parent = topViewController();
    // A navigation controller that is itself the top screen gives way to the container around it.
    // If that is a tab bar, its "more" navigation controller becomes the parent.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(parent)) {
        if (Ref<UIViewController> outer = lt::superController(*navigation)) {
            parent = outer;
            if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(outer))
                parent = tabBar->moreNavigationController();
        }
    }
    // The screen may already be on top, and it cannot be its own parent.
    return parent == controller ? nullptr : parent;
}

bool LTBaseNavigator::presentControllerParentControllerModeAnimatedTransition(const Ref<UIViewController>& controller,
                                                                              const Ref<UIViewController>& parent,
                                                                              LTNavigationMode mode, bool animated,
                                                                              int transition) {
    // With nothing on show yet, the controller becomes the root, and parent, mode and transition
    // play no part.
    if (!rootViewController_) {
        setRootViewController(controller);
        return true;
    }
    if (Ref<UIViewController> super = lt::superController(*controller)) {
        if (super == parent) return false;
        // Already on show somewhere: bring it forward through each of its
        // containers; only the outermost one animates.
        Ref<UIViewController> child = controller;
        // For a screen in a navigation controller in a tab bar, the first round has the navigation
        // controller bring the screen forward, unanimated. The second has the tab bar bring the
        // navigation controller forward, animated, since nothing lies outside it.
        for (int depth = 0; super && depth < MaxDepth; ++depth) {
            Ref<UIViewController> outer = lt::superController(*super);
            lt::bringControllerToFront(*super, child, !outer);
            child = super;
            super = outer;
        }
        return false;
    }
    if (parent) presentDependantController(controller, parent, mode, animated, transition);
    return true;
}

void LTBaseNavigator::presentDependantController(const Ref<UIViewController>& controller,
                                                 const Ref<UIViewController>& parent, LTNavigationMode mode,
                                                 bool animated, int transition) {
    // Only the modal mode covers the parent; the others leave it to the parent's kind of container
    // how the screen is added.
    if (mode == LTNavigationMode::Modal)
        presentModalController(controller, parent, animated, transition);
    else
        lt::addSubcontroller(*parent, controller, animated, transition);
}

void LTBaseNavigator::presentModalController(const Ref<UIViewController>& controller,
                                             const Ref<UIViewController>& parent, bool animated, int transition) {
    controller->setModalTransitionStyle(static_cast<UIModalTransitionStyle>(transition));
    Ref<UIViewController> shown = controller;
    // A modal screen that is not a navigation controller gets one of its own, so that it can push
    // further screens. It goes in without animation, leaving the modal presentation as the only
    // movement.
    if (!std::dynamic_pointer_cast<UINavigationController>(controller)) {
        Ref<UINavigationController> navigation = makeNavigationController();
        navigation->pushViewController(controller, false);
        shown = navigation;
    }
    parent->presentModalViewController(shown, animated);
}

// ---- Window and controllers ---------------------------------------------------------

Ref<UIWindow> LTBaseNavigator::window() {
    if (window_) return window_;
    // The application's key window is adopted only at the normal level, so an alert's window,
    // which lies higher, never becomes the home of the screens.
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        if (Ref<UIWindow> key = application->keyWindow(); key && key->windowLevel() == UIWindowLevelNormal)
            window_ = std::move(key);
    if (!window_) {
        // window_ must be set before showWindow is called, because showWindow calls window() again
        // and would otherwise recurse without end.
        window_ = makeWindow(LTScreenBounds());
        showWindow();
    }
    return window_;
}

void LTBaseNavigator::showWindow() {
    Ref<UIWindow> shown = window();
    Ref<UIWindow> key = UIWindow::keyWindow();
    // A visible key window at a higher level keeps its key status; the navigator's window is then
    // only unhidden beneath it.
    if (key && key != shown && !key->isHidden() && key->windowLevel() > shown->windowLevel())
        shown->setHidden(false);
    else
        shown->makeKeyAndVisible();
}

void LTBaseNavigator::setRootViewController(const Ref<UIViewController>& controller) {
    // Null only clears the reference and leaves the window alone. Otherwise the view is framed and
    // added to the window, which is created here if need be.
    rootViewController_ = controller;
    if (!controller) return;
    Ref<UIWindow> shownIn = window();
    controller->view()->setFrame(controller->windowContentFrame());
    shownIn->addSubview(controller->view());
}

Ref<UIViewController> LTBaseNavigator::getVisibleChildController(UIViewController& controller) {
    return lt::topSubcontroller(controller);
}

// Follows modals first and then the visible child, down to the last screen. Popups are not looked
// at, which is where it differs from topViewController. With no root it gives null.
Ref<UIViewController> LTBaseNavigator::visibleViewController() {
    Ref<UIViewController> controller = rootViewController_;
    for (int depth = 0; controller && depth < MaxDepth; ++depth) {
        Ref<UIViewController> next = controller->modalViewController();
        if (!next) next = getVisibleChildController(*controller);
        if (!next || next == controller) break;
        controller = next;
    }
    return controller;
}

// At each level a popup that may be the top screen comes first, then a modal, then the top child.
// Reaching the root or the same controller again ends the walk.
Ref<UIViewController> LTBaseNavigator::topViewController() {
    Ref<UIViewController> controller = rootViewController_;
    for (int depth = 0; controller && depth < MaxDepth; ++depth) {
        Ref<UIViewController> next;
        Ref<UIViewController> popup = lt::popupViewController(*controller);
        if (popup && lt::canBeTopViewController(*popup)) next = popup;
        if (!next) next = controller->modalViewController();
        if (!next) next = lt::topSubcontroller(*controller);
        if (!next || next == rootViewController_ || next == controller) break;
        controller = next;
    }
    return controller;
}

// Each round steps once into a tab bar or navigation controller and goes on only if the screen
// found there has a modal. With A on the stack and a modal navigation controller over it showing
// B, the first round finds A and its modal, and the second ends at B. An empty container gives
// null.
Ref<UIViewController> LTBaseNavigator::frontViewControllerForController(const Ref<UIViewController>& controller) {
    Ref<UIViewController> front = controller;
    for (int depth = 0; front && depth < MaxDepth; ++depth) {
        if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(front)) {
            Ref<UIViewController> selected = tabBar->selectedViewController();
            if (!selected && !tabBar->viewControllers().empty()) selected = tabBar->viewControllers().front();
            front = selected;
        } else if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(front)) {
            front = navigation->topViewController();
        }
        Ref<UIViewController> modal = front ? front->modalViewController() : nullptr;
        if (!modal || modal == front) break;
        front = modal;
    }
    return front;
}

// Looks only at the root and, if that is a tab bar, at its selected tab, or the first one when
// none is selected. A tab that is not a navigation controller gives null.
Ref<UINavigationController> LTBaseNavigator::frontNavigationController() {
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(rootViewController_)) return navigation;
    if (auto tabBar = std::dynamic_pointer_cast<UITabBarController>(rootViewController_)) {
        Ref<UIViewController> selected = tabBar->selectedViewController();
        if (!selected && !tabBar->viewControllers().empty()) selected = tabBar->viewControllers().front();
        return std::dynamic_pointer_cast<UINavigationController>(selected);
    }
    return nullptr;
}

Ref<UIViewController> LTBaseNavigator::frontViewController() {
    if (Ref<UINavigationController> navigation = frontNavigationController())
        return frontViewControllerForController(navigation);
    return frontViewControllerForController(rootViewController_);
}

void LTBaseNavigator::removeAllViewControllers() {
    // Asking isViewLoaded first avoids loading a view only to remove it.
    if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->removeFromSuperview();
    rootViewController_ = nullptr;
    URLMap_->removeAllObjects();
}

// Used for the first plain screen and around modal ones. The type matters: it is what makes a pop
// play the reverse of a registered transition.
Ref<UINavigationController> LTBaseNavigator::makeNavigationController() { return make<LTBaseNavigationController>(); }

Ref<UIWindow> LTBaseNavigator::makeWindow(CGRect frame) { return make<UIWindow>(frame); }

// ---- Delays -----------------------------------------------------------------------

void LTBaseNavigator::beginDelay() { ++delayCount_; }

void LTBaseNavigator::endDelay() {
    // After two begins the first end leaves the count at 1 and returns, and only the second goes
    // on. A call with no delay running does nothing.
    if (delayCount_ == 0 || --delayCount_ > 0) return;
    // The list is taken out before the screens are told, so a screen that opens others under a new
    // delay adds to a fresh list and not to the one being walked. The clear is there because a
    // moved-from vector has no guaranteed content.
    std::vector<Ref<UIViewController>> delayed = std::move(delayedControllers_);
    delayedControllers_.clear();
    for (const Ref<UIViewController>& controller : delayed) lt::delayDidEnd(*controller);
}

// Counts down as endDelay does, but the last one drops the recorded screens without telling them.
// While an outer delay still runs, the list is kept for it.
void LTBaseNavigator::cancelDelay() {
    if (delayCount_ == 0 || --delayCount_ > 0) return;
    delayedControllers_.clear();
}

void LTBaseNavigator::applicationWillLeaveForeground() {
    // Runs both on entering the background and on termination, so the screens may be saved twice
    // in one run. Mode 0 saves nothing.
    if (persistenceMode_ != 0) persistViewControllers();
}

} // namespace zd
