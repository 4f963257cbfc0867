// The containment interface and side properties of every view controller.
//
// The free functions below answer LTControllerContainment's questions for
// any controller (its own answer when it implements the interface, else the
// defaults of its platform class), and keep the properties the platform's
// controllers lack: a super controller for controllers outside the
// platform's parent chain, the pop-up shown over a screen, and the URL a
// screen was opened from. Those live in side tables keyed by the
// controller's identity; an entry never outlives its controller (a lookup
// checks the controller is still the one the entry was made for, the base
// classes remove theirs when freed, and a sweep every 20 seconds drops what
// is left of controllers that have gone). Main thread only.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIViewController;
class UITabBarController;

namespace lt {

// ---- Containment, as LTControllerContainment describes it
bool canContainControllers(UIViewController& controller);
bool canBeTopViewController(UIViewController& controller);
Ref<UIViewController> topSubcontroller(UIViewController& controller);
void addSubcontroller(UIViewController& parent, const Ref<UIViewController>& child, bool animated, int transition);
void bringControllerToFront(UIViewController& parent, const Ref<UIViewController>& child, bool animated);
std::optional<std::string> keyForSubcontroller(UIViewController& parent, const UIViewController& child);
Ref<UIViewController> subcontrollerForKey(UIViewController& parent, const std::string& key);
bool persistView(UIViewController& controller, Dictionary& state);
void restoreView(UIViewController& controller, const Dictionary& state);
void persistNavigationPath(UIViewController& controller, Array& path);
void delayDidEnd(UIViewController& controller);
Value frozenState(UIViewController& controller);
void setFrozenState(UIViewController& controller, Value state);

// The defaults of the controller's platform class, for implementations of
// the interface to fall back on.
namespace platform {
bool canContainControllers(UIViewController& controller);
Ref<UIViewController> topSubcontroller(UIViewController& controller);
void addSubcontroller(UIViewController& parent, const Ref<UIViewController>& child, bool animated, int transition);
void bringControllerToFront(UIViewController& parent, const Ref<UIViewController>& child, bool animated);
std::optional<std::string> keyForSubcontroller(UIViewController& parent, const UIViewController& child);
Ref<UIViewController> subcontrollerForKey(UIViewController& parent, const std::string& key);
void persistNavigationPath(UIViewController& controller, Array& path);
} // namespace platform

// ---- Side properties
// The platform's parent when there is one, else the side property.
Ref<UIViewController> superController(const UIViewController& controller);
void setSuperController(UIViewController& controller, const Ref<UIViewController>& superController);
Ref<UIViewController> popupViewController(const UIViewController& controller);
void setPopupViewController(UIViewController& controller, const Ref<UIViewController>& popup);
const std::string& originalNavigatorURL(const UIViewController& controller);
void setOriginalNavigatorURL(UIViewController& controller, std::string URL);
inline const std::string& navigatorURL(const UIViewController& controller) { return originalNavigatorURL(controller); }
// Drops the controller's super controller and pop-up (unsetCommonProperties),
// or its URL and the URL map's entry for it (unsetNavigatorProperties).
void unsetCommonProperties(const UIViewController& controller);
void unsetNavigatorProperties(const UIViewController& controller);
// Drops what is left of controllers that have gone: the navigator's side
// first, then the rest. The timers run these every 20 seconds while
// entries exist; screens may run them at once.
void doNavigatorGarbageCollection();
void doCommonGarbageCollection();
// Entries kept, and whether each sweep's timer runs (tests).
size_t sidePropertyCount();
bool isSweepScheduled();
inline constexpr double SweepInterval = 20;

// ---- Neighbours and bars
// The controller below (above) this one in its navigation stack; none at
// the bottom (top) or outside a stack of more than one.
Ref<UIViewController> previousViewController(const UIViewController& controller);
Ref<UIViewController> nextViewController(const UIViewController& controller);
// Shows or hides the status bar and the navigation bar together.
void showBars(UIViewController& controller, bool show, bool animated);
void dismissModalViewController(UIViewController& controller);
// Pops the controller's navigation controller.
void removeFromSupercontroller(UIViewController& controller, bool animated = true);

// ---- Tab bars
// A container as it is, anything else inside a new navigation controller.
Ref<UIViewController> rootControllerForController(const Ref<UIViewController>& controller);
// The tabs become the navigator's controllers for the URLs (those that give
// none are left out), each through rootControllerForController.
void setTabURLs(UITabBarController& tabBar, const std::vector<std::string>& URLs);

} // namespace lt
} // namespace zd
