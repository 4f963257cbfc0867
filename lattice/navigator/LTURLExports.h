// LTURLExports: what a class lets URLs reach in its live objects.
//
// Links in forum posts reach the URL map, so nothing is called by name
// unless its class published it here: URL actions are methods a URL may
// call on an open screen ("zd://likes/(otherLikesClicked:)", "#refresh"),
// properties are what generator patterns read to build a URL. A class is
// exported under the name the class registry knows it by, with the nearest
// exported ancestor as its parent, so an object's class and its ancestry can
// be found at run time:
//
//   LTURLExports::shared().exportClass<ThreadTableViewController, LTTableViewController>("ThreadTableViewController")
//       .action("otherLikesClicked:", &ThreadTableViewController::otherLikesClicked)
//       .property("threadID", &ThreadTableViewController::threadID);
//
// Initialisers stay in the class registry (ClassRegistry::registerInitializer).
#pragma once

#include "platform/foundation/ClassRegistry.h"

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace zd {

class LTURLExports {
public:
    // A property's value: a plain value, or an object a dotted chain reads on.
    using PropertyValue = ClassRegistry::Argument;

    template <typename T> class ClassExport {
    public:
        template <typename M> ClassExport& action(std::string selector, M method) {
            ClassRegistry::shared().registerMethod(name_, std::move(selector), method);
            return *this;
        }
        template <typename R> ClassExport& property(std::string name, R (T::*getter)() const) {
            exports_.addProperty(name_, std::move(name), typeCode<std::remove_cvref_t<R>>(),
                                 [getter](const Object& object) -> PropertyValue {
                                     return toPropertyValue((dynamic_cast<const T&>(object).*getter)());
                                 });
            return *this;
        }

    private:
        friend class LTURLExports;
        ClassExport(LTURLExports& exports, std::string name) : exports_(exports), name_(std::move(name)) {}
        LTURLExports& exports_;
        std::string name_;
    };

    static LTURLExports& shared();

    // Exporting a class again adds to it; another name for the same type
    // (or another type under the name) throws std::logic_error.
    template <typename T, typename Parent = void> ClassExport<T> exportClass(std::string name) {
        static_assert(std::is_base_of_v<Object, T>, "an exported class is an Object");
        static_assert(std::is_void_v<Parent> || std::is_base_of_v<Parent, T>, "the parent is an ancestor");
        std::optional<std::type_index> parent;
        if constexpr (!std::is_void_v<Parent>) parent = std::type_index(typeid(Parent));
        addClass(name, typeid(T), parent, [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; });
        return ClassExport<T>(*this, std::move(name));
    }

    // The object's class: its own when exported, else its nearest exported
    // ancestor; empty when it has none.
    std::string classNameOf(const Object& object) const;
    // Empty at the top of the exported tree.
    std::string superclassName(std::string_view className) const;
    // The class, or the nearest ancestor, that registered the URL action;
    // empty when none did.
    std::string classAnsweringAction(std::string_view className, std::string_view selector) const;
    std::optional<char> propertyTypeCode(std::string_view className, std::string_view propertyName) const;
    // The property read from the object (found through its class's
    // ancestry); nullopt when it exports none of that name.
    std::optional<PropertyValue> readProperty(const Ref<Object>& object, std::string_view propertyName) const;

    LTURLExports();
    ~LTURLExports();
    LTURLExports(const LTURLExports&) = delete;
    LTURLExports& operator=(const LTURLExports&) = delete;

private:
    template <typename R> static constexpr char typeCode() {
        if constexpr (std::is_same_v<R, bool>) return 'B';
        else if constexpr (std::is_same_v<R, float>) return 'f';
        else if constexpr (std::is_same_v<R, double>) return 'd';
        else if constexpr (std::is_integral_v<R> && sizeof(R) > 4) return std::is_signed_v<R> ? 'q' : 'Q';
        else if constexpr (std::is_integral_v<R>) return std::is_signed_v<R> ? 'i' : 'I';
        else return '@';
    }
    template <typename R> static PropertyValue toPropertyValue(R&& value) {
        using V = std::remove_cvref_t<R>;
        if constexpr (std::is_same_v<V, float>) return Value(static_cast<double>(value));
        else if constexpr (std::is_convertible_v<V, Ref<Object>>) return Ref<Object>(std::forward<R>(value));
        else return Value(std::forward<R>(value));
    }

    void addClass(const std::string& name, std::type_index type, std::optional<std::type_index> parent,
                  std::function<bool(const Object&)> isKind);
    void addProperty(const std::string& className, std::string name, char typeCode,
                     std::function<PropertyValue(const Object&)> read);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zd
