/*
 * Keeps exported classes by name, and a second table from C++ type to name, both behind one
 * reader-writer lock. Registration fills them through addClass and then addProperty; lookups start
 * at a class name and climb from parent to parent until one has what is asked for. Action methods
 * live in ClassRegistry, and only the class that owns one is found here.
 */
#include "lattice/navigator/LTURLExports.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace zd {

struct LTURLExports::State {
    struct Property {
        char typeCode;
        std::function<PropertyValue(const Object&)> read;
    };
    struct Class {
        std::type_index type;
        // The parent is kept as a type and turned into a name at each lookup, so a child may be
        // exported before its parent. Until the parent is exported, the climb ends at the child.
        std::optional<std::type_index> parent;
        // Tells whether an object is of this class or derived from it, which a comparison of exact
        // types cannot.
        std::function<bool(const Object&)> isKind;
        std::map<std::string, Property, std::less<>> properties;
    };

    mutable std::shared_mutex mutex;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, Class, std::less<>> classes;
    std::map<std::type_index, std::string> names;

    const Class* find(std::string_view name) const {
        auto found = classes.find(name);
        return found == classes.end() ? nullptr : &found->second;
    }
    std::string parentName(const Class& entry) const {
        if (!entry.parent) return {};
        auto found = names.find(*entry.parent);
        return found == names.end() ? std::string() : found->second;
    }
    // Levels above the root of the exported tree.
    size_t depth(const Class& entry) const {
        size_t levels = 0;
        for (const Class* up = &entry; up; up = find(parentName(*up))) ++levels;
        return levels;
    }
    // The first class up from `name` for which `test` answers true.
    template <typename Test> std::string walkUpFrom(std::string name, Test test) const {
        // Past the root the name is empty, and no class can have an empty name, so the lookup
        // fails and the loop ends.
        while (const Class* entry = find(name)) {
            if (test(name, *entry)) return name;
            name = parentName(*entry);
        }
        return {};
    }
};

LTURLExports::LTURLExports() : state_(std::make_unique<State>()) {}
LTURLExports::~LTURLExports() = default;

LTURLExports& LTURLExports::shared() {
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static LTURLExports* exports = new LTURLExports;
    return *exports;
}

void LTURLExports::addClass(const std::string& name, std::type_index type, std::optional<std::type_index> parent,
                            std::function<bool(const Object&)> isKind) {
    // An empty string means "no class" in the lookups, so it cannot be a name.
    if (name.empty()) throw std::logic_error("An exported class needs a name");
    std::unique_lock lock(state_->mutex);
    // Both checks come before either table is changed, so a refused export leaves nothing behind.
    // Together they keep type and name paired one to one.
    if (auto known = state_->names.find(type); known != state_->names.end() && known->second != name)
        throw std::logic_error("Class exported as " + known->second + " cannot also be " + name);
    if (const State::Class* existing = state_->find(name)) {
        if (existing->type != type) throw std::logic_error("Another class is already exported as " + name);
        // Exporting again keeps the first parent and the properties already added.
        return;
    }
    state_->names.emplace(type, name);
    state_->classes.emplace(name, State::Class{type, parent, std::move(isKind), {}});
}

void LTURLExports::addProperty(const std::string& className, std::string name, char typeCode,
                               std::function<PropertyValue(const Object&)> read) {
    std::unique_lock lock(state_->mutex);
    // The class must have been added, or at() throws; exportClass sees to that before it hands out
    // the ClassExport. A property added again under the same name replaces the earlier one.
    state_->classes.at(className).properties.insert_or_assign(std::move(name), State::Property{typeCode, std::move(read)});
}

std::string LTURLExports::classNameOf(const Object& object) const {
    std::shared_lock lock(state_->mutex);
    if (auto exact = state_->names.find(std::type_index(typeid(object))); exact != state_->names.end())
        return exact->second;
    // An unexported subclass: every exported class it is a kind of lies on
    // its line of ancestors, so the deepest of them is the nearest.
    std::string nearest;
    // depth() counts the class itself, so a root has depth 1 and already beats 0. For an object
    // derived from C in a chain A, B, C the depths are 1, 2 and 3, and C wins.
    size_t nearestDepth = 0;
    for (const auto& [name, entry] : state_->classes) {
        if (!entry.isKind(object)) continue;
        size_t depth = state_->depth(entry);
        if (depth > nearestDepth) {
            nearest = name;
            nearestDepth = depth;
        }
    }
    return nearest;
}

std::string LTURLExports::superclassName(std::string_view className) const {
    std::shared_lock lock(state_->mutex);
    const State::Class* entry = state_->find(className);
    return entry ? state_->parentName(*entry) : std::string();
}

std::string LTURLExports::classAnsweringAction(std::string_view className, std::string_view selector) const {
    const ClassRegistry& registry = ClassRegistry::shared();
    // Asked before the climb, so a class that registered the method but was not exported here is
    // still found.
    if (registry.hasMethod(className, selector)) return std::string(className);
    std::shared_lock lock(state_->mutex);
    return state_->walkUpFrom(std::string(className), [&](const std::string& name, const State::Class&) {
        return registry.hasMethod(name, selector);
    });
}

std::optional<char> LTURLExports::propertyTypeCode(std::string_view className, std::string_view propertyName) const {
    std::shared_lock lock(state_->mutex);
    std::string owner = state_->walkUpFrom(std::string(className), [&](const std::string&, const State::Class& entry) {
        return entry.properties.contains(propertyName);
    });
    if (owner.empty()) return std::nullopt;
    return state_->find(owner)->properties.find(propertyName)->second.typeCode;
}

std::optional<LTURLExports::PropertyValue> LTURLExports::readProperty(const Ref<Object>& object,
                                                                      std::string_view propertyName) const {
    if (!object) return std::nullopt;
    // classNameOf takes and releases the lock itself, so it is called before the lock below; a
    // shared_mutex must not be locked twice by one thread.
    std::string className = classNameOf(*object);
    std::function<PropertyValue(const Object&)> read;
    {
        std::shared_lock lock(state_->mutex);
        std::string owner = state_->walkUpFrom(className, [&](const std::string&, const State::Class& entry) {
            return entry.properties.contains(propertyName);
        });
        if (owner.empty()) return std::nullopt;
        // The getter is copied out and run after the lock is released, so it may itself use these
        // exports, and a slow one does not hold up registration.
        read = state_->find(owner)->properties.find(propertyName)->second.read;
    }
    return read(*object);
}

} // namespace zd
