// LTURLNavigatorPattern: a pattern that leads from a URL to an object.
//
// Compiled once, it matches concrete URLs (scheme, host and path
// components; the fragment only when both have one; never the query) and
// makes the object behind a matching URL: a new instance of its class made
// by the selector's initialiser, or a URL action called on its live target
// object. The values found in the URL are typed by the selector's
// parameters: text for a string, a whole number for an integer ("12", not
// "12abc" nor a number beyond the parameter's range), a decimal for a
// double, 1/0, true/false or yes/no for a boolean. A value that does not fit
// creates nothing and says why in the log, so a mistyped link never opens a
// screen for the wrong thread. Query pairs that no wildcard names reach the
// target as a trailing dictionary when a parameter is left for it.
#pragma once

#include "lattice/navigator/LTURLPattern.h"
#include "lattice/navigator/LTURLTarget.h"
#include "platform/foundation/Value.h"

#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTParsedURL;

// The map's navigation modes; the navigator presents by them.
enum class LTNavigationMode {
    None = 0,   // an object target, or what its selector gives
    Create = 1, // a new view controller at every open
    Share = 2,  // one view controller per URL text, kept while it lives
    Modal = 3,  // a new view controller, presented modally
    External = 4,
};

class LTURLNavigatorPattern : public LTURLPattern {
public:
    LTURLNavigatorPattern() = default;
    // A class target with a mode other than None is instantiated; anything
    // else is addressed as it is.
    explicit LTURLNavigatorPattern(LTURLTarget target, LTNavigationMode mode = LTNavigationMode::None);

    const std::string& targetClass() const { return targetClass_; }
    void setTargetClass(std::string className) { targetClass_ = std::move(className); }
    const LTURLTarget& targetObject() const { return targetObject_; }
    void setTargetObject(LTURLTarget target) { targetObject_ = std::move(target); }
    LTNavigationMode navigationMode() const { return navigationMode_; }
    const std::string& parentURL() const { return parentURL_; }
    void setParentURL(std::string URL) { parentURL_ = std::move(URL); }
    // The platform's view transition: 0 none, 1 and 2 flips, 3 and 4 curls.
    int transition() const { return transition_; }
    void setTransition(int transition) { transition_ = transition; }
    int argumentCount() const { return argumentCount_; }
    void setArgumentCount(int count) { argumentCount_ = count; }

    bool isUniversal() const { return URL() == "*"; }
    bool isFragment() const { return URL().empty() || URL().find('#') != std::string::npos; }
    bool instantiatesClass() const { return !targetClass_.empty() && navigationMode_ != LTNavigationMode::None; }
    bool callsInstanceMethod() const;
    std::string classForInvocation() const override;

    void compile();
    bool matchURL(const LTParsedURL& URL) const;
    // The more specific pattern orders first.
    std::weak_ordering compareSpecificity(const LTURLNavigatorPattern& other) const;

    // The created or addressed object, or null.
    Ref<Object> createObjectFromURL(const LTParsedURL& URL, const Dictionary* query) const;
    // Calls the selector on the target: an initialiser when it is a class,
    // a URL action when it is an object. Null when the target lacks it.
    Ref<Object> invoke(const LTURLTarget& target, const LTParsedURL& URL, const Dictionary* query) const;

    void deduceSelector();
    void analyzeMethod();
    // Asks every wildcard of the path and query to find its property on the
    // class, as generator patterns do.
    void analyzeProperties();

private:
    struct Invocation;
    void analyzeArgument(LTURLWildcard& wildcard, const std::vector<char>& typeCodes,
                         const std::vector<std::string>& argNames) const;
    bool setArgument(const std::string& text, const LTURLPatternText& part, Invocation& invocation) const;
    void setArgumentsFromURL(const LTParsedURL& URL, Invocation& invocation, const Dictionary* query) const;
    // The selector's parameter kinds as type codes, for the target kind.
    std::optional<std::vector<char>> parameterTypeCodes() const;

    std::string targetClass_;
    LTURLTarget targetObject_;
    LTNavigationMode navigationMode_ = LTNavigationMode::None;
    std::string parentURL_;
    int transition_ = 0;
    int argumentCount_ = 0;
};

} // namespace zd
