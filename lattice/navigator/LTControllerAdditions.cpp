/*
 * Lets the navigator treat any controller as a container or a screen, and keeps extra properties
 * for controllers that have no member for them. A containment call goes to the controller's
 * LTControllerContainment interface if it has one, else to the platform functions, which know
 * navigation and tab bar controllers. The properties (super controller, pop-up and URL) live in
 * one table keyed by address, shared by the accessors, the unset calls and a timer. The timer
 * starts with the first entry, clears what dead controllers left behind, and stops once the table
 * is found empty.
 */
#include "lattice/navigator/LTControllerAdditions.h"

#include "lattice/navigator/LTNavigationController.h"
#include "lattice/navigator/LTControllerContainment.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLMap.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace zd {

// ---- The interface's defaults -------------------------------------------------

UIViewController& LTControllerContainment::controller() { return dynamic_cast<UIViewController&>(*this); }
// These defaults call the platform functions and not the lt:: ones of the same name, which would
// find this interface again and call back here without end.
bool LTControllerContainment::canContainControllers() { return lt::platform::canContainControllers(controller()); }
bool LTControllerContainment::canBeTopViewController() { return true; }
Ref<UIViewController> LTControllerContainment::topSubcontroller() {
    return lt::platform::topSubcontroller(controller());
}
void LTControllerContainment::addSubcontroller(const Ref<UIViewController>& child, bool animated, int transition) {
    lt::platform::addSubcontroller(controller(), child, animated, transition);
}
void LTControllerContainment::bringControllerToFront(const Ref<UIViewController>& child, bool animated) {
    lt::platform::bringControllerToFront(controller(), child, animated);
}
std::optional<std::string> LTControllerContainment::keyForSubcontroller(const UIViewController& child) {
    return lt::platform::keyForSubcontroller(controller(), child);
}
Ref<UIViewController> LTControllerContainment::subcontrollerForKey(const std::string& key) {
    return lt::platform::subcontrollerForKey(controller(), key);
}
bool LTControllerContainment::persistView(Dictionary&) { return true; }
void LTControllerContainment::restoreView(const Dictionary&) {}
void LTControllerContainment::persistNavigationPath(Array& path) {
    lt::platform::persistNavigationPath(controller(), path);
}

namespace lt {

namespace {

LTControllerContainment* hooks(UIViewController& controller) {
    return dynamic_cast<LTControllerContainment*>(&controller);
}

// ---- Side tables. One entry per controller, keyed by its address and
// valid only while the controller it was made for lives: an address reused
// by a new controller never inherits the old one's properties.

struct SideEntry {
    // Weak, so the table keeps no controller alive; it also tells whether the entry still belongs
    // to the controller at that address.
    std::weak_ptr<const Object> self;
    Weak<UIViewController> superController;
    Weak<UIViewController> popup;
    std::string URL;
    // An expired reference counts as unset, so an entry without a URL becomes empty by itself when
    // its super controller and pop-up die.
    bool empty() const { return superController.expired() && popup.expired() && URL.empty(); }
};

// Both never destroyed: controllers may still go away while the process exits.
std::unordered_map<const UIViewController*, SideEntry>& sideTable() {
    static auto* table = new std::unordered_map<const UIViewController*, SideEntry>();
    return *table;
}

Ref<Timer>& sweepTimer() {
    static auto* timer = new Ref<Timer>();
    return *timer;
}

// May run inside the timer's own callback, through sweep(). If the first sweep of a tick empties
// the table, the second finds no timer here and returns at once.
void stopSweepWhenEmpty() {
    if (!sideTable().empty() || !sweepTimer()) return;
    sweepTimer()->invalidate();
    sweepTimer() = nullptr;
}

// A controller in its destructor no longer locks, so a lookup through findEntry() at that point
// drops the whole entry, URL included. That is why the unset calls search the table directly.
bool isLive(const UIViewController& controller, const SideEntry& entry) {
    std::shared_ptr<const Object> self = entry.self.lock();
    return self && self.get() == static_cast<const Object*>(&controller);
}

// The pointer returned stays valid when other entries are added, since an unordered_map does not
// move its elements; erasing this entry ends it. Null means no properties, not an error.
SideEntry* findEntry(const UIViewController& controller) {
    auto found = sideTable().find(&controller);
    if (found == sideTable().end()) return nullptr;
    if (!isLive(controller, found->second)) {
        sideTable().erase(found);
        return nullptr;
    }
    return &found->second;
}

SideEntry& entryFor(UIViewController& controller) {
    if (SideEntry* entry = findEntry(controller)) return *entry;
    SideEntry& entry = sideTable()[&controller];
    // The controller must already be held by a shared reference. In its constructor the weak
    // reference would still be empty, and the new entry would count as dead at the next lookup.
    entry.self = controller.weak_from_this();
    // One repeating timer serves the whole table. Each tick runs the navigator half and then the
    // common half, which between them clear a dead entry completely.
    if (!sweepTimer())
        sweepTimer() = Timer::scheduled(SweepInterval, true, [](Timer&) {
            doNavigatorGarbageCollection();
            doCommonGarbageCollection();
        });
    return entry;
}

// The timer check runs even when nothing is found here, because findEntry() may just have erased
// the last entry.
void dropIfEmpty(const UIViewController& controller) {
    auto found = sideTable().find(&controller);
    if (found != sideTable().end() && found->second.empty()) sideTable().erase(found);
    stopSweepWhenEmpty();
}

// Each half clears only its own fields of dead entries, and an entry goes when nothing is left in
// it. A dead entry with a URL and a living super controller survives the navigator half without
// its URL, then is erased by the common half.
void sweep(bool navigatorSide) {
    std::vector<std::string> goneURLs;
    for (auto it = sideTable().begin(); it != sideTable().end();) {
        SideEntry& entry = it->second;
        if (!entry.self.expired()) {
            ++it;
            continue;
        }
        if (navigatorSide) {
            if (!entry.URL.empty()) goneURLs.push_back(std::move(entry.URL));
            // A moved-from string has an unspecified value, and empty() below reads it.
            entry.URL.clear();
        } else {
            entry.superController.reset();
            entry.popup.reset();
        }
        it = entry.empty() ? sideTable().erase(it) : std::next(it);
    }
    // The map keeps shared screens without owning them; what is gone is
    // only forgotten here, never a live screen kept under the same URL.
    for (const std::string& URL : goneURLs) LTNavigator::navigator()->URLMap()->forgetObjectForURLIfGone(URL);
    stopSweepWhenEmpty();
}

} // namespace

// ---- Containment ----------------------------------------------------------------

bool canContainControllers(UIViewController& c) {
    if (auto* h = hooks(c)) return h->canContainControllers();
    return platform::canContainControllers(c);
}
bool canBeTopViewController(UIViewController& c) {
    if (auto* h = hooks(c)) return h->canBeTopViewController();
    return true;
}
Ref<UIViewController> topSubcontroller(UIViewController& c) {
    if (auto* h = hooks(c)) return h->topSubcontroller();
    return platform::topSubcontroller(c);
}
void addSubcontroller(UIViewController& parent, const Ref<UIViewController>& child, bool animated, int transition) {
    if (auto* h = hooks(parent)) return h->addSubcontroller(child, animated, transition);
    platform::addSubcontroller(parent, child, animated, transition);
}
void bringControllerToFront(UIViewController& parent, const Ref<UIViewController>& child, bool animated) {
    if (auto* h = hooks(parent)) return h->bringControllerToFront(child, animated);
    platform::bringControllerToFront(parent, child, animated);
}
std::optional<std::string> keyForSubcontroller(UIViewController& parent, const UIViewController& child) {
    if (auto* h = hooks(parent)) return h->keyForSubcontroller(child);
    return platform::keyForSubcontroller(parent, child);
}
Ref<UIViewController> subcontrollerForKey(UIViewController& parent, const std::string& key) {
    if (auto* h = hooks(parent)) return h->subcontrollerForKey(key);
    return platform::subcontrollerForKey(parent, key);
}
bool persistView(UIViewController& c, Dictionary& state) {
    if (auto* h = hooks(c)) return h->persistView(state);
    return true;
}
void restoreView(UIViewController& c, const Dictionary& state) {
    if (auto* h = hooks(c)) h->restoreView(state);
}
void persistNavigationPath(UIViewController& c, Array& path) {
    if (auto* h = hooks(c)) return h->persistNavigationPath(path);
    platform::persistNavigationPath(c, path);
}
void delayDidEnd(UIViewController& c) {
    if (auto* h = hooks(c)) h->delayDidEnd();
}
Value frozenState(UIViewController& c) {
    if (auto* h = hooks(c)) return h->frozenState();
    return {};
}
void setFrozenState(UIViewController& c, Value state) {
    // Without the interface the state is dropped, and frozenState() goes on giving an empty value.
    if (auto* h = hooks(c)) h->setFrozenState(std::move(state));
}

namespace platform {

bool canContainControllers(UIViewController& c) {
    return dynamic_cast<UINavigationController*>(&c) || dynamic_cast<UITabBarController*>(&c);
}

Ref<UIViewController> topSubcontroller(UIViewController& c) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(&c)) return navigation->topViewController();
    if (auto* tabBar = dynamic_cast<UITabBarController*>(&c)) {
        // While the tab bar displays its More navigation controller, that one is the top child, in
        // place of the selected controller.
        Ref<UIViewController> displayed = tabBar->displayedViewController();
        if (displayed && displayed == tabBar->moreNavigationController()) return displayed;
        return tabBar->selectedViewController();
    }
    return nullptr;
}

void addSubcontroller(UIViewController& parent, const Ref<UIViewController>& child, bool animated, int transition) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(&parent)) {
        // The transition is used only for an animated push, with a non-zero transition, on an
        // LTNavigationController. Anything else is a plain push, still animated if asked.
        auto* withTransitions = dynamic_cast<LTNavigationController*>(navigation);
        if (animated && transition && withTransitions)
            withTransitions->pushViewControllerAnimatedWithTransition(child, transition);
        else
            navigation->pushViewController(child, animated);
        return;
    }
    if (auto* tabBar = dynamic_cast<UITabBarController*>(&parent)) return tabBar->setSelectedViewController(child);
    // A plain screen hands the child to the navigation controller it sits in, through lt:: so that
    // an override there is respected. With no navigation controller nothing is added.
    if (Ref<UINavigationController> navigation = parent.navigationController())
        lt::addSubcontroller(*navigation, child, animated, transition);
}

void bringControllerToFront(UIViewController& parent, const Ref<UIViewController>& child, bool animated) {
    if (auto* navigation = dynamic_cast<UINavigationController*>(&parent)) {
        const auto& stack = navigation->viewControllers();
        // UIKit raises an exception for a pop to a controller outside the stack, so membership is
        // checked first. With the child at index 1 of four screens, those at 2 and 3 are popped; a
        // child already on top changes nothing.
        if (std::find(stack.begin(), stack.end(), child) != stack.end() && navigation->topViewController() != child)
            navigation->popToViewController(child, animated);
    } else if (auto* tabBar = dynamic_cast<UITabBarController*>(&parent)) {
        tabBar->setSelectedViewController(child);
    }
}

// The key is the position in the stack counted from 0, so the root screen is "0";
// subcontrollerForKey() reads it back. A tab bar controller gives no key.
std::optional<std::string> keyForSubcontroller(UIViewController& parent, const UIViewController& child) {
    auto* navigation = dynamic_cast<UINavigationController*>(&parent);
    if (!navigation) return std::nullopt;
    const auto& stack = navigation->viewControllers();
    auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &child; });
    if (found == stack.end()) return std::nullopt;
    return std::to_string(found - stack.begin());
}

Ref<UIViewController> subcontrollerForKey(UIViewController& parent, const std::string& key) {
    auto* navigation = dynamic_cast<UINavigationController*>(&parent);
    if (!navigation) return nullptr;
    size_t index = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    // The whole key must be a number in range: "2" is accepted, "2x" leaves a character over, and
    // "", "-1" or a value too large for size_t gives an error.
    if (error != std::errc() || end != key.data() + key.size()) return nullptr;
    const auto& stack = navigation->viewControllers();
    return index < stack.size() ? stack[index] : nullptr;
}

void persistNavigationPath(UIViewController& c, Array& path) {
    // persistController() appends the entry of a child and then of its own children, so nested
    // containers are saved depth first, in stack order.
    const Ref<LTBaseNavigator>& navigator = LTNavigator::navigator();
    if (auto* navigation = dynamic_cast<UINavigationController*>(&c)) {
        // A copy: saving never changes the stack, but the walk must not
        // depend on that.
        std::vector<Ref<UIViewController>> stack = navigation->viewControllers();
        for (const Ref<UIViewController>& child : stack) navigator->persistController(child, path);
    } else if (auto* tabBar = dynamic_cast<UITabBarController*>(&c)) {
        // Only the selected tab is saved; the others leave nothing in the path.
        if (Ref<UIViewController> selected = tabBar->selectedViewController())
            navigator->persistController(selected, path);
    }
}

} // namespace platform

// ---- Side properties ------------------------------------------------------------

Ref<UIViewController> superController(const UIViewController& controller) {
    // A parent known to the platform wins; the side property counts only when there is none.
    if (Ref<UIViewController> parent = controller.parentViewController()) return parent;
    const SideEntry* entry = findEntry(controller);
    return entry ? entry->superController.lock() : nullptr;
}

// Null clears the property and removes an entry left empty, but never creates one just to hold
// null. The two setters further down keep the same rule.
void setSuperController(UIViewController& controller, const Ref<UIViewController>& super) {
    if (!super) {
        if (SideEntry* entry = findEntry(controller)) entry->superController.reset();
        return dropIfEmpty(controller);
    }
    entryFor(controller).superController = super;
}

Ref<UIViewController> popupViewController(const UIViewController& controller) {
    const SideEntry* entry = findEntry(controller);
    return entry ? entry->popup.lock() : nullptr;
}

void setPopupViewController(UIViewController& controller, const Ref<UIViewController>& popup) {
    if (!popup) {
        if (SideEntry* entry = findEntry(controller)) entry->popup.reset();
        return dropIfEmpty(controller);
    }
    entryFor(controller).popup = popup;
}

// The reference points into the table and is good until this entry is changed or erased, so copy
// it before calling anything that may do either. Controllers without an entry share the static
// empty string.
const std::string& originalNavigatorURL(const UIViewController& controller) {
    static const std::string none;
    const SideEntry* entry = findEntry(controller);
    return entry ? entry->URL : none;
}

void setOriginalNavigatorURL(UIViewController& controller, std::string URL) {
    if (URL.empty()) {
        if (SideEntry* entry = findEntry(controller)) entry->URL.clear();
        return dropIfEmpty(controller);
    }
    entryFor(controller).URL = std::move(URL);
}

// Called from destructors too, when the controller can no longer be
// looked up by its weak reference: work by address.
void unsetCommonProperties(const UIViewController& controller) {
    auto found = sideTable().find(&controller);
    if (found == sideTable().end()) return;
    // An entry that holds a URL stays in the table, so that a later navigator sweep can have the
    // map forget that URL.
    found->second.superController.reset();
    found->second.popup.reset();
    if (found->second.empty()) sideTable().erase(found);
    stopSweepWhenEmpty();
}

void unsetNavigatorProperties(const UIViewController& controller) {
    auto found = sideTable().find(&controller);
    if (found == sideTable().end()) return;
    // Taken out first because the entry may be erased below; the map is told last, when the table
    // and the timer are already settled.
    std::string URL = std::move(found->second.URL);
    found->second.URL.clear();
    if (found->second.empty()) sideTable().erase(found);
    stopSweepWhenEmpty();
    if (!URL.empty()) LTNavigator::navigator()->URLMap()->forgetObjectForURLIfGone(URL);
}

void doNavigatorGarbageCollection() { sweep(true); }
void doCommonGarbageCollection() { sweep(false); }
size_t sidePropertyCount() { return sideTable().size(); }
bool isSweepScheduled() { return sweepTimer() != nullptr; }

// ---- Neighbours and bars ------------------------------------------------------

namespace {
// The controller's index in its navigation stack when that holds more than one.
std::optional<size_t> stackIndex(const UIViewController& controller, const std::vector<Ref<UIViewController>>& stack) {
    if (stack.size() < 2) return std::nullopt;
    auto found = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &controller; });
    if (found == stack.end()) return std::nullopt;
    return static_cast<size_t>(found - stack.begin());
}
} // namespace

Ref<UIViewController> previousViewController(const UIViewController& controller) {
    Ref<UINavigationController> navigation = controller.navigationController();
    if (!navigation) return nullptr;
    const auto& stack = navigation->viewControllers();
    std::optional<size_t> index = stackIndex(controller, stack);
    // Index 0 must be refused before the subtraction, which would wrap around in size_t.
    return index && *index > 0 ? stack[*index - 1] : nullptr;
}

Ref<UIViewController> nextViewController(const UIViewController& controller) {
    Ref<UINavigationController> navigation = controller.navigationController();
    if (!navigation) return nullptr;
    const auto& stack = navigation->viewControllers();
    std::optional<size_t> index = stackIndex(controller, stack);
    // In a stack of three, index 1 gives stack[2]; index 2 fails the test, as 3 < 3 is false, and
    // gives null.
    return index && *index + 1 < stack.size() ? stack[*index + 1] : nullptr;
}

void showBars(UIViewController& controller, bool show, bool animated) {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setStatusBarHiddenWithAnimation(!show, animated ? UIStatusBarAnimationFade
                                                                     : UIStatusBarAnimationNone);
    if (animated) {
        UIView::beginAnimations();
        UIView::setAnimationDuration(ltkDefaultTransitionDuration);
    }
    // The bar is made transparent, not removed from its controller. The change lies between begin
    // and commit, so it fades when animated is set.
    if (Ref<UINavigationController> navigation = controller.navigationController())
        navigation->navigationBar()->setAlpha(show ? 1.0 : 0.0);
    if (animated) UIView::commitAnimations();
}

void dismissModalViewController(UIViewController& controller) { controller.dismissModalViewControllerAnimated(true); }

void removeFromSupercontroller(UIViewController& controller, bool animated) {
    if (Ref<UINavigationController> navigation = controller.navigationController())
        navigation->popViewControllerAnimated(animated);
}

// ---- Tab bars ---------------------------------------------------------------------

Ref<UIViewController> rootControllerForController(const Ref<UIViewController>& controller) {
    // The controller must not be null. A container fills its tab as it is; any other screen gets a
    // navigation stack of its own, so that more screens can be pushed inside that tab.
    if (canContainControllers(*controller)) return controller;
    auto navigation = make<LTNavigationController>();
    navigation->pushViewController(controller, false);
    // The tab shows what its root screen sets for itself, as it changes.
    navigation->setTabBarItem(controller->tabBarItem());
    return navigation;
}

void setTabURLs(UITabBarController& tabBar, const std::vector<std::string>& URLs) {
    std::vector<Ref<UIViewController>> controllers;
    // A URL that gives no controller gets no tab, and later ones move up: if the second of three
    // fails, the third URL's tab is at index 1. Tab indexes therefore need not match URL indexes.
    for (const std::string& URL : URLs)
        if (Ref<UIViewController> controller = LTNavigator::navigator()->viewControllerForURL(URL))
            controllers.push_back(rootControllerForController(controller));
    tabBar.setViewControllers(std::move(controllers));
}

} // namespace lt
} // namespace zd
