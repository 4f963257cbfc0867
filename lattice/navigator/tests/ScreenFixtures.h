// Screens for the URL map's tests: each remembers which initialiser made it
// and with what, so a test can read back what a URL turned into.
#pragma once

#include "lattice/navigator/LTURLExports.h"
#include "platform/foundation/ClassRegistry.h"

#include <string>
#include <vector>

namespace zd::test {

class Screen : public Object {
public:
    Screen(std::string className, std::string selector, std::vector<Value> arguments = {})
        : className(std::move(className)), selector(std::move(selector)), arguments(std::move(arguments)) {}
    std::string className;
    std::string selector;
    std::vector<Value> arguments;
};

// Registers the class with "init" and "initWithNavigatorURL:query:" and,
// when given, one more initialiser of one text, or of a text and a query.
inline void registerScreen(const std::string& className, const std::string& selector = {}) {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer(className, "init", [className] { return make<Screen>(className, "init"); });
    registry.registerInitializer(className, "initWithNavigatorURL:query:", [className](Value URL, Value query) {
        return make<Screen>(className, "initWithNavigatorURL:query:", std::vector{URL, query});
    });
    if (selector.empty()) return;
    if (selector.ends_with(":query:")) {
        registry.registerInitializer(className, selector, [className, selector](std::string text, Value query) {
            return make<Screen>(className, selector, std::vector{Value(text), query});
        });
    } else {
        registry.registerInitializer(className, selector, [className, selector](Value value) {
            return make<Screen>(className, selector, std::vector{value});
        });
    }
}

} // namespace zd::test
