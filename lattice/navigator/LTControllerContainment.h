// LTControllerContainment: what the navigator asks of every view controller.
//
// The navigator treats plain screens, navigation controllers and tab bar
// controllers alike: can it contain others, which child is on top, how to
// add a child or bring one to the front, how to name a child in a saved
// path, and how to save its state and its children. The free functions in
// `lt::` (LTControllerAdditions.h) answer for any controller: a controller
// that implements this interface answers itself, the platform's navigation
// and tab bar controllers and plain controllers get the defaults. Each
// default here forwards to those of the platform's class, so an override
// can fall back to them.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace zd {

class UIViewController;

class LTControllerContainment {
public:
    virtual ~LTControllerContainment() = default;

    virtual bool canContainControllers();
    // Pop-ups answer false: the navigator never opens a screen on them.
    virtual bool canBeTopViewController();
    virtual Ref<UIViewController> topSubcontroller();
    virtual void addSubcontroller(const Ref<UIViewController>& controller, bool animated, int transition);
    virtual void bringControllerToFront(const Ref<UIViewController>& controller, bool animated);
    virtual std::optional<std::string> keyForSubcontroller(const UIViewController& controller);
    virtual Ref<UIViewController> subcontrollerForKey(const std::string& key);

    // ---- Saved state. persistView adds the screen's state to its history
    // entry and answers whether to save the entry at all.
    virtual bool persistView(Dictionary& state);
    virtual void restoreView(const Dictionary& state);
    // Containers append the entries of their children.
    virtual void persistNavigationPath(Array& path);
    virtual void delayDidEnd() {}
    virtual Value frozenState() const { return {}; }
    virtual void setFrozenState(Value state) { (void)state; }

private:
    UIViewController& controller();
};

} // namespace zd
