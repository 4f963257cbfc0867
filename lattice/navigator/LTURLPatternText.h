// The parts a URL pattern is made of: one per host, path component, query
// value and fragment of the pattern text.
//
// A literal part matches its own text exactly (case-sensitive). A wildcard,
// written "(name)" or "(name:)", matches any text and hands it to the
// parameter of that name in the pattern's initialiser or URL action; in a
// generator pattern it reads the property of that name instead.
#pragma once

#include "lattice/navigator/LTURLArgumentType.h"
#include "platform/foundation/Object.h"

#include <climits>
#include <string>
#include <string_view>

namespace zd {

class LTURLSelector;

class LTURLPatternText : public Object {
public:
    virtual bool match(std::string_view text) const = 0;
    // The text a generator pattern puts in this part's place.
    virtual std::string convertPropertyOfObject(const Ref<Object>& object) const = 0;
};

class LTURLLiteral : public LTURLPatternText {
public:
    explicit LTURLLiteral(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    bool match(std::string_view text) const override { return text == name_; }
    std::string convertPropertyOfObject(const Ref<Object>&) const override { return name_; }

private:
    std::string name_;
};

class LTURLWildcard : public LTURLPatternText {
public:
    // The platform's not-found index: the wildcard feeds no parameter.
    static constexpr int NotFound = INT_MAX;

    // An empty name stands for "()", which never names a parameter.
    explicit LTURLWildcard(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int argIndex() const { return argIndex_; }
    void setArgIndex(int index) { argIndex_ = index; }
    LTURLArgumentType argType() const { return argType_; }
    void setArgType(LTURLArgumentType type) { argType_ = type; }
    const Ref<LTURLSelector>& selector() const { return selector_; }
    void setSelector(Ref<LTURLSelector> selector) { selector_ = std::move(selector); }

    bool match(std::string_view) const override { return true; }
    std::string convertPropertyOfObject(const Ref<Object>& object) const override;

    // For generator patterns: the property (or dotted chain) to read, and
    // its kind, looked up on the class.
    void deduceSelectorForClass(std::string_view className);

private:
    std::string name_;
    int argIndex_ = NotFound;
    LTURLArgumentType argType_ = LTURLArgumentType::None;
    Ref<LTURLSelector> selector_;
};

} // namespace zd
