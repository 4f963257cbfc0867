// ClassRegistry: makes objects from a class name and an initialiser's name.
//
// The URL map opens "zd://threadTableView/(initWithThreadID:)" by asking the
// registry for the class registered as "ThreadTableViewController" and its
// initialiser "initWithThreadID:", with the path's text as the argument.
// A class registers each initialiser under its selector text with a
// function; the argument kinds are read from the function's parameters:
//
//   ClassRegistry::shared().registerInitializer("ThreadTableViewController", "initWithThreadID:",
//       [](std::string threadID) { return make<ThreadTableViewController>(threadID); });
//
// Methods of live objects work alike: registerMethod() publishes a member
// function under its selector text, and perform() calls it on a receiver of
// that class ("refresh" on an open screen). Only what a class registers can
// be reached this way.
//
// create() and perform() convert each argument to the kind asked for, as loosely as Value
// reads ("12" for an integer), and reports what cannot be converted (a list
// for a string, an object for a number) as an Error instead of guessing.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zd {

class ClassRegistry {
public:
    static constexpr const char* ErrorDomain = "ClassRegistryErrorDomain";
    enum ErrorCode {
        UnknownClass = 1,
        UnknownInitializer = 2,
        WrongArgumentCount = 3,
        WrongArgumentKind = 4,
        UnknownMethod = 5,
        WrongReceiver = 6,
    };

    enum class ArgumentKind { String, Integer, Double, Bool, Value, Object };
    // What a caller passes: a dynamic value, or an object (a query's target).
    using Argument = std::variant<Value, Ref<Object>>;
    // Receives the arguments already converted to the registered kinds.
    using Factory = std::function<Ref<Object>(std::span<const Argument>)>;

    static ClassRegistry& shared();

    // The selector's colons must match the number of kinds; registering a
    // selector again replaces it. Misuse throws std::logic_error.
    void registerInitializer(std::string className, std::string selector, std::vector<ArgumentKind> kinds,
                             Factory factory);
    template <typename F>
    void registerInitializer(std::string className, std::string selector, F function);

    bool hasClass(std::string_view className) const;
    bool hasInitializer(std::string_view className, std::string_view selector) const;
    std::optional<std::vector<ArgumentKind>> argumentKinds(std::string_view className,
                                                           std::string_view selector) const;

    // The new object, or null with *error set.
    Ref<Object> create(std::string_view className, std::string_view selector, std::vector<Argument> arguments = {},
                       Error* error = nullptr) const;

    // A member function reachable by name; a void one answers null.
    template <typename T, typename R, typename... A>
    void registerMethod(std::string className, std::string selector, R (T::*method)(A...));
    template <typename T, typename R, typename... A>
    void registerMethod(std::string className, std::string selector, R (T::*method)(A...) const);

    bool hasMethod(std::string_view className, std::string_view selector) const;
    std::optional<std::vector<ArgumentKind>> methodArgumentKinds(std::string_view className,
                                                                 std::string_view selector) const;

    // The method's result, or null with *error set (also when the receiver
    // is not of the class the method was registered for).
    Ref<Object> perform(const Ref<Object>& receiver, std::string_view className, std::string_view selector,
                        std::vector<Argument> arguments = {}, Error* error = nullptr) const;

    ClassRegistry();
    ClassRegistry(ClassRegistry&&) noexcept;
    ClassRegistry& operator=(ClassRegistry&&) noexcept;
    ~ClassRegistry();

private:
    template <typename T> struct Traits;
    template <typename R, typename... A> static Factory adapt(std::function<R(A...)> function);
    // The first converted argument a parameter's type cannot hold (an int
    // beyond its range, a list where a dictionary goes), with what it takes.
    struct Refusal {
        size_t index;
        const char* expected;
    };
    using Check = std::function<std::optional<Refusal>(std::span<const Argument>)>;
    template <typename... A> static Check checkFor();
    void addInitializer(std::string className, std::string selector, std::vector<ArgumentKind> kinds, Check check,
                        Factory factory);
    // `call` receives the receiver as its first argument, then the method's.
    template <typename T, typename R, typename... A>
    void addMethod(std::string className, std::string selector, std::function<R(T&, A...)> call);
    void addMethod(std::string className, std::string selector, std::vector<ArgumentKind> kinds, Check check,
                   std::function<bool(const Object&)> isReceiver, Factory call);
    // Converts the arguments in place to the kinds; the first `skip` of
    // them (a receiver) pass unchecked. False with *error set on refusal.
    static bool prepareArguments(std::vector<Argument>& arguments, std::string_view selector,
                                 const std::vector<ArgumentKind>& kinds, const Check& check, size_t skip,
                                 Error* error);

    struct State;
    std::unique_ptr<State> state_;
};

// How a parameter type maps to a kind and reads a converted argument.
template <> struct ClassRegistry::Traits<std::string> {
    static constexpr ArgumentKind kind = ArgumentKind::String;
    static std::string get(const Argument& a) { return std::string(std::get<Value>(a).string()); }
};
template <> struct ClassRegistry::Traits<std::int64_t> {
    static constexpr ArgumentKind kind = ArgumentKind::Integer;
    static std::int64_t get(const Argument& a) { return std::get<Value>(a).integerValue(); }
};
template <> struct ClassRegistry::Traits<int> {
    static constexpr ArgumentKind kind = ArgumentKind::Integer;
    static constexpr const char* expected = "an integer within the range of int";
    static bool accepts(const Argument& a) {
        std::int64_t n = std::get<Value>(a).integerValue();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    }
    static int get(const Argument& a) { return std::get<Value>(a).intValue(); }
};
template <> struct ClassRegistry::Traits<double> {
    static constexpr ArgumentKind kind = ArgumentKind::Double;
    static double get(const Argument& a) { return std::get<Value>(a).doubleValue(); }
};
template <> struct ClassRegistry::Traits<bool> {
    static constexpr ArgumentKind kind = ArgumentKind::Bool;
    static bool get(const Argument& a) { return std::get<Value>(a).boolValue(); }
};
template <> struct ClassRegistry::Traits<Value> {
    static constexpr ArgumentKind kind = ArgumentKind::Value;
    static Value get(const Argument& a) { return std::get<Value>(a); }
};
template <> struct ClassRegistry::Traits<Dictionary> {
    static constexpr ArgumentKind kind = ArgumentKind::Value;
    static constexpr const char* expected = "a dictionary";
    static bool accepts(const Argument& a) { return std::get<Value>(a).isDictionary() || std::get<Value>(a).isNull(); }
    static Dictionary get(const Argument& a) { return std::get<Value>(a).dictionary(); }
};
template <> struct ClassRegistry::Traits<Array> {
    static constexpr ArgumentKind kind = ArgumentKind::Value;
    static constexpr const char* expected = "a list";
    static bool accepts(const Argument& a) { return std::get<Value>(a).isArray() || std::get<Value>(a).isNull(); }
    static Array get(const Argument& a) { return std::get<Value>(a).array(); }
};
template <> struct ClassRegistry::Traits<Ref<Object>> {
    static constexpr ArgumentKind kind = ArgumentKind::Object;
    static Ref<Object> get(const Argument& a) { return std::get<Ref<Object>>(a); }
};

template <typename R, typename... A>
ClassRegistry::Factory ClassRegistry::adapt(std::function<R(A...)> function) {
    return [function = std::move(function)](std::span<const Argument> arguments) -> Ref<Object> {
        return [&]<size_t... I>(std::index_sequence<I...>) -> Ref<Object> {
            return function(Traits<std::remove_cvref_t<A>>::get(arguments[I])...);
        }(std::index_sequence_for<A...>{});
    };
}

template <typename... A>
ClassRegistry::Check ClassRegistry::checkFor() {
    constexpr bool anyChecks = (requires(const Argument& a) { Traits<std::remove_cvref_t<A>>::accepts(a); } || ...);
    if constexpr (!anyChecks) {
        return {};
    } else {
        return [](std::span<const Argument> arguments) -> std::optional<Refusal> {
            std::optional<Refusal> refusal;
            [&]<size_t... I>(std::index_sequence<I...>) {
                auto test = [&]<typename T>(size_t index) {
                    if constexpr (requires(const Argument& a) { T::accepts(a); })
                        if (!refusal && !T::accepts(arguments[index])) refusal = Refusal{index, T::expected};
                };
                (test.template operator()<Traits<std::remove_cvref_t<A>>>(I), ...);
            }(std::index_sequence_for<A...>{});
            return refusal;
        };
    }
}

template <typename F>
void ClassRegistry::registerInitializer(std::string className, std::string selector, F function) {
    auto wrapped = std::function(std::move(function));
    auto kinds = [&]<typename R, typename... A>(std::function<R(A...)>*) {
        static_assert(std::is_convertible_v<R, Ref<Object>>, "an initialiser returns an object reference");
        return std::vector<ArgumentKind>{Traits<std::remove_cvref_t<A>>::kind...};
    }(static_cast<decltype(wrapped)*>(nullptr));
    auto check = [&]<typename R, typename... A>(std::function<R(A...)>*) {
        return checkFor<A...>();
    }(static_cast<decltype(wrapped)*>(nullptr));
    addInitializer(std::move(className), std::move(selector), std::move(kinds), std::move(check),
                   adapt(std::move(wrapped)));
}

template <typename T, typename R, typename... A>
void ClassRegistry::registerMethod(std::string className, std::string selector, R (T::*method)(A...)) {
    addMethod<T, R, A...>(std::move(className), std::move(selector), std::function<R(T&, A...)>(method));
}

template <typename T, typename R, typename... A>
void ClassRegistry::registerMethod(std::string className, std::string selector, R (T::*method)(A...) const) {
    addMethod<T, R, A...>(std::move(className), std::move(selector), std::function<R(T&, A...)>(method));
}

template <typename T, typename R, typename... A>
void ClassRegistry::addMethod(std::string className, std::string selector, std::function<R(T&, A...)> call) {
    static_assert(std::is_void_v<R> || std::is_convertible_v<R, Ref<Object>>,
                  "a method reachable by name returns nothing or an object reference");
    // The receiver travels as the first argument, already known to be a T.
    std::function<Ref<Object>(Ref<Object>, A...)> withReceiver = [call = std::move(call)](Ref<Object> receiver,
                                                                                        A... arguments) -> Ref<Object> {
        T& target = dynamic_cast<T&>(*receiver);
        if constexpr (std::is_void_v<R>) {
            call(target, std::forward<A>(arguments)...);
            return nullptr;
        } else {
            return call(target, std::forward<A>(arguments)...);
        }
    };
    addMethod(std::move(className), std::move(selector), {Traits<std::remove_cvref_t<A>>::kind...},
              checkFor<Ref<Object>, A...>(),
              [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; },
              adapt(std::move(withReceiver)));
}

} // namespace zd
