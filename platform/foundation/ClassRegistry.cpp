/*
 * Keeps tables of callable functions under a class name and a selector, and runs them with loosely
 * typed arguments. Registration stores three things side by side: the argument kinds, an optional
 * check of what the parameter types can hold, and a function taking converted arguments. create()
 * and perform() copy such an entry under a shared lock, release the lock, convert the arguments
 * with prepareArguments() and only then call the function. Failures in lookup or conversion come
 * back as an Error, while a malformed registration throws.
 */
#include "platform/foundation/ClassRegistry.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

namespace zd {

// One mutex guards both tables: registering takes it exclusively, lookups share it. A Method is an
// Initializer whose factory expects the receiver as argument 0, plus a test that an object is of
// the right type.
struct ClassRegistry::State {
    struct Initializer {
        std::vector<ArgumentKind> kinds;
        Check check;
        Factory factory;
    };
    struct Method : Initializer {
        std::function<bool(const Object&)> isReceiver;
    };
    // The transparent std::less<> lets find() take a string_view without building a std::string
    // for each lookup.
    template <typename Entry>
    using Table = std::map<std::string, std::map<std::string, Entry, std::less<>>, std::less<>>;

    mutable std::shared_mutex mutex;
    Table<Initializer> classes;
    Table<Method> methods;

    // The caller must hold the mutex, and may use the returned pointer only while holding it,
    // because registering the selector again overwrites the entry in place.
    template <typename Entry>
    static const Entry* find(const Table<Entry>& table, std::string_view className, std::string_view selector) {
        auto found = table.find(className);
        if (found == table.end()) return nullptr;
        auto entry = found->second.find(selector);
        return entry == found->second.end() ? nullptr : &entry->second;
    }
    const Initializer* find(std::string_view className, std::string_view selector) const {
        return find(classes, className, selector);
    }
};

namespace {

const char* kindName(ClassRegistry::ArgumentKind kind) {
    switch (kind) {
    case ClassRegistry::ArgumentKind::String: return "a string";
    case ClassRegistry::ArgumentKind::Integer: return "an integer";
    case ClassRegistry::ArgumentKind::Double: return "a number";
    case ClassRegistry::ArgumentKind::Bool: return "a boolean";
    case ClassRegistry::ArgumentKind::Value: return "a value";
    case ClassRegistry::ArgumentKind::Object: return "an object";
    }
    return "?";
}

// The argument in the kind asked for, or nullopt when it cannot be one.
std::optional<ClassRegistry::Argument> convert(const ClassRegistry::Argument& argument, ClassRegistry::ArgumentKind kind) {
    using Kind = ClassRegistry::ArgumentKind;
    // A null value stands for a null reference, so a factory taking an object can receive one.
    // Other plain values are refused.
    if (kind == Kind::Object) {
        if (const Ref<Object>* object = std::get_if<Ref<Object>>(&argument)) return *object;
        if (std::get<Value>(argument).isNull()) return Ref<Object>();
        return std::nullopt;
    }
    const Value* value = std::get_if<Value>(&argument);
    if (!value) return std::nullopt;
    switch (kind) {
    case Kind::Value: return *value;
    case Kind::String:
        if (value->isString()) return *value;
        // Numbers and null become text here because the string parameter's reader takes the stored
        // string as it is.
        if (value->isNumber() || value->isNull()) return Value(value->stringValue());
        return std::nullopt;
    case Kind::Integer:
    case Kind::Double:
    case Kind::Bool:
        // The value passes unchanged; Traits::get does the numeric reading later. The text "12" is
        // therefore still a string after this step, and only lists, dictionaries and other kinds
        // are turned away.
        if (value->isNumber() || value->isString() || value->isNull()) return *value;
        return std::nullopt;
    case Kind::Object: break;
    }
    return std::nullopt;
}

bool fail(Error* error, ClassRegistry::ErrorCode code, std::string description) {
    if (error) *error = Error::withDescription(ClassRegistry::ErrorDomain, code, std::move(description));
    return false;
}

} // namespace

// Turns the arguments into the registered kinds in three steps: count, kind, then the check on
// parameter types. The list must already hold the skipped entries: a method with one parameter
// arrives as two arguments with skip 1, and messages count only the caller's own. On a refusal,
// earlier arguments may already be converted, which does no harm because create() and perform()
// own their lists.
bool ClassRegistry::prepareArguments(std::vector<Argument>& arguments, std::string_view selector,
                                     const std::vector<ArgumentKind>& kinds, const Check& check, size_t skip,
                                     Error* error) {
    if (arguments.size() != kinds.size() + skip) {
        return fail(error, ClassRegistry::WrongArgumentCount,
                    format("%.*s takes %zu arguments, %zu given", static_cast<int>(selector.size()), selector.data(),
                           kinds.size(), arguments.size() - skip));
    }
    for (size_t i = 0; i < kinds.size(); ++i) {
        std::optional<Argument> converted = convert(arguments[i + skip], kinds[i]);
        if (!converted) {
            return fail(error, ClassRegistry::WrongArgumentKind,
                        format("Argument %zu of %.*s must be %s", i + 1, static_cast<int>(selector.size()),
                               selector.data(), kindName(kinds[i])));
        }
        arguments[i + skip] = std::move(*converted);
    }
    // This must follow the conversion, since the checks read each argument as a Value and std::get
    // would throw on an object. It catches what a kind alone lets through, such as 3000000000 for
    // an int parameter. The refusal's index counts the receiver, so a method's first argument has
    // index 1 and is reported as 1 + 1 - 1 = 1.
    if (check) {
        if (std::optional<Refusal> refusal = check(arguments)) {
            return fail(error, ClassRegistry::WrongArgumentKind,
                        format("Argument %zu of %.*s must be %s", refusal->index + 1 - skip,
                               static_cast<int>(selector.size()), selector.data(), refusal->expected));
        }
    }
    return true;
}

ClassRegistry::ClassRegistry() : state_(std::make_unique<State>()) {}
// Moving takes the state along, so a moved-from registry may only be assigned to or destroyed.
ClassRegistry::ClassRegistry(ClassRegistry&&) noexcept = default;
ClassRegistry& ClassRegistry::operator=(ClassRegistry&&) noexcept = default;
ClassRegistry::~ClassRegistry() = default;

ClassRegistry& ClassRegistry::shared() {
    // Never deleted, so it can still be used while statics are destroyed at exit.
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

void ClassRegistry::registerInitializer(std::string className, std::string selector, std::vector<ArgumentKind> kinds,
                                        Factory factory) {
    // With kinds given by hand there are no parameter types to derive a check from, so the factory
    // must itself handle values out of its range.
    addInitializer(std::move(className), std::move(selector), std::move(kinds), {}, std::move(factory));
}

void ClassRegistry::addInitializer(std::string className, std::string selector, std::vector<ArgumentKind> kinds,
                                   Check check, Factory factory) {
    if (className.empty() || selector.empty() || !factory)
        throw std::logic_error("An initialiser needs a class name, a selector and a function");
    // Each colon in a selector stands for one argument: "initWithThreadID:" needs exactly one
    // kind, and a selector without colons needs none.
    auto colons = static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
    if (colons != kinds.size())
        throw std::logic_error(format("Initialiser \"%s\" of %s takes %zu arguments, not %zu", selector.c_str(),
                                      className.c_str(), colons, kinds.size()));
    std::unique_lock lock(state_->mutex);
    state_->classes[std::move(className)].insert_or_assign(std::move(selector),
                                                           State::Initializer{std::move(kinds), std::move(check), std::move(factory)});
}

bool ClassRegistry::hasClass(std::string_view className) const {
    // Only initialisers count here; a class that has registered nothing but methods is not found.
    std::shared_lock lock(state_->mutex);
    return state_->classes.find(className) != state_->classes.end();
}

bool ClassRegistry::hasInitializer(std::string_view className, std::string_view selector) const {
    std::shared_lock lock(state_->mutex);
    return state_->find(className, selector) != nullptr;
}

std::optional<std::vector<ClassRegistry::ArgumentKind>> ClassRegistry::argumentKinds(std::string_view className,
                                                                                    std::string_view selector) const {
    std::shared_lock lock(state_->mutex);
    const State::Initializer* initializer = state_->find(className, selector);
    if (!initializer) return std::nullopt;
    // Returned as a copy, because the entry may be replaced once the lock is released.
    return initializer->kinds;
}

Ref<Object> ClassRegistry::create(std::string_view className, std::string_view selector,
                                  std::vector<Argument> arguments, Error* error) const {
    // Copies of the entry outlive the lock, so the factory runs without it. A factory may then
    // register or create through this registry without deadlock, and replacing the entry meanwhile
    // does not disturb the call.
    Factory factory;
    Check check;
    std::vector<ArgumentKind> kinds;
    {
        std::shared_lock lock(state_->mutex);
        auto found = state_->classes.find(className);
        // The class is looked up separately so that an unknown class and an unknown initialiser
        // give different error codes.
        if (found == state_->classes.end()) {
            fail(error, UnknownClass, format("No class named %.*s", static_cast<int>(className.size()), className.data()));
            return nullptr;
        }
        const State::Initializer* initializer = state_->find(className, selector);
        if (!initializer) {
            fail(error, UnknownInitializer,
                 format("%.*s has no initialiser %.*s", static_cast<int>(className.size()), className.data(),
                        static_cast<int>(selector.size()), selector.data()));
            return nullptr;
        }
        factory = initializer->factory;
        check = initializer->check;
        kinds = initializer->kinds;
    }
    if (!prepareArguments(arguments, selector, kinds, check, 0, error)) return nullptr;
    return factory(arguments);
}

// The kinds leave out the receiver, so they match the selector's colons, but both the check and
// the call number their arguments with the receiver at 0.
void ClassRegistry::addMethod(std::string className, std::string selector, std::vector<ArgumentKind> kinds, Check check,
                              std::function<bool(const Object&)> isReceiver, Factory call) {
    if (className.empty() || selector.empty())
        throw std::logic_error("A method needs a class name and a selector");
    auto colons = static_cast<size_t>(std::count(selector.begin(), selector.end(), ':'));
    if (colons != kinds.size())
        throw std::logic_error(format("Method \"%s\" of %s takes %zu arguments, not %zu", selector.c_str(),
                                      className.c_str(), colons, kinds.size()));
    State::Method method;
    method.kinds = std::move(kinds);
    method.check = std::move(check);
    method.factory = std::move(call);
    method.isReceiver = std::move(isReceiver);
    std::unique_lock lock(state_->mutex);
    state_->methods[std::move(className)].insert_or_assign(std::move(selector), std::move(method));
}

bool ClassRegistry::hasMethod(std::string_view className, std::string_view selector) const {
    std::shared_lock lock(state_->mutex);
    return State::find(state_->methods, className, selector) != nullptr;
}

std::optional<std::vector<ClassRegistry::ArgumentKind>> ClassRegistry::methodArgumentKinds(
    std::string_view className, std::string_view selector) const {
    std::shared_lock lock(state_->mutex);
    const State::Method* method = State::find(state_->methods, className, selector);
    if (!method) return std::nullopt;
    return method->kinds;
}

Ref<Object> ClassRegistry::perform(const Ref<Object>& receiver, std::string_view className, std::string_view selector,
                                   std::vector<Argument> arguments, Error* error) const {
    // Copied whole under the lock, for the same reason as in create().
    State::Method method;
    {
        std::shared_lock lock(state_->mutex);
        const State::Method* found = State::find(state_->methods, className, selector);
        if (!found) {
            fail(error, UnknownMethod,
                 format("%.*s has no method %.*s", static_cast<int>(className.size()), className.data(),
                        static_cast<int>(selector.size()), selector.data()));
            return nullptr;
        }
        method = *found;
    }
    // This has to come before the call, whose dynamic_cast to a reference would throw on a foreign
    // object. An instance of a subclass passes the test, yet the lookup above uses className
    // exactly as given and does not search base classes.
    if (!receiver || !method.isReceiver(*receiver)) {
        fail(error, WrongReceiver,
             format("%.*s is not sent to an object of %.*s", static_cast<int>(selector.size()), selector.data(),
                    static_cast<int>(className.size()), className.data()));
        return nullptr;
    }
    // The receiver takes slot 0, so a call with one argument becomes a list of two and conversion
    // starts at index 1.
    arguments.insert(arguments.begin(), receiver);
    if (!prepareArguments(arguments, selector, method.kinds, method.check, 1, error)) return nullptr;
    // A void method answers null on success as well and leaves the error untouched, so null alone
    // does not tell a caller that the call failed.
    return method.factory(arguments);
}

} // namespace zd
