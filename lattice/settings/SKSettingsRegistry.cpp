/*
 * Maps pairs of class and selector names to callables, in one table for child panes and another
 * for button actions, both behind one mutex. Registering fills a table; looking up returns a copy
 * of the callable for the caller to run, or logs the names and returns an empty one, which the
 * caller must test for before calling.
 */
#include "lattice/settings/SKSettingsRegistry.h"

#include "lattice/settings/SKAppSettingsWebViewController.h"
#include "platform/foundation/Log.h"

#include <map>
#include <mutex>
#include <utility>

namespace zd {

namespace {

using Name = std::pair<std::string, std::string>;

struct Tables {
    std::mutex mutex;
    std::map<Name, SKSettingsRegistry::ChildFactory, std::less<>> children;
    std::map<Name, SKSettingsRegistry::ButtonAction, std::less<>> actions;

    // Runs before tables() first returns, so the web page pane is there for every lookup without a
    // registration call.
    Tables() {
        children[{"SKAppSettingsWebViewController", "initWithFile:key:"}] = [](const std::string& file,
                                                                                const std::string& key) {
            return make<SKAppSettingsWebViewController>(file, key);
        };
    }
};

// Created on first use, which the language makes thread-safe, so registering also works during the
// start-up of other files' globals.
Tables& tables() {
    static Tables shared;
    return shared;
}

} // namespace

void SKSettingsRegistry::registerChildController(std::string className, std::string selector, ChildFactory factory) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    // Registering a pair again replaces its entry, the built-in web page included.
    t.children[{std::move(className), std::move(selector)}] = std::move(factory);
}

void SKSettingsRegistry::registerButtonAction(std::string className, std::string selector, ButtonAction action) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.actions[{std::move(className), std::move(selector)}] = std::move(action);
}

SKSettingsRegistry::ChildFactory SKSettingsRegistry::childController(std::string_view className,
                                                                     std::string_view selector) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    auto found = t.children.find(Name{std::string(className), std::string(selector)});
    // The copy is made under the lock but run by the caller after it is released, so a factory may
    // itself use the registry without deadlock.
    if (found != t.children.end()) return found->second;
    // A string_view need not end in a null character, hence the explicit lengths.
    zlog("Settings: no child pane \"%.*s\" \"%.*s\"; the row does nothing", int(className.size()), className.data(),
         int(selector.size()), selector.data());
    return {};
}

SKSettingsRegistry::ButtonAction SKSettingsRegistry::buttonAction(std::string_view className,
                                                                  std::string_view selector) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    auto found = t.actions.find(Name{std::string(className), std::string(selector)});
    if (found != t.actions.end()) return found->second;
    zlog("Settings: no button action \"%.*s\" \"%.*s\"; the row does nothing", int(className.size()),
         className.data(), int(selector.size()), selector.data());
    return {};
}

} // namespace zd
